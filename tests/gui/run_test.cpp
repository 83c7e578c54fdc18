// Runs from the window: the folder chooser, the engine on its worker thread,
// the buttons during and after a run, Stop, closing during a run, errors, and
// whole extraction and insertion cycles over the bundled samples.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/journal_rtf.h"
#include "gui/file_list_box.h"
#include "gui/main_window.h"
#include "gui_test_support.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

using test::kAllListCommands;
using test::kAllLogListCommands;
using test::kOperationComplete;

// A window over the real engine.
class RunTest : public ::testing::Test {
 protected:
  // The window is handed the fixture's own dialogs object, so answers scripted later in a test
  // still reach it.
  RunTest() : form(std::make_unique<gui::MainWindow>(dialogs)) {}

  // Gives the path of the copy, so a test can change or list it without touching the bundled
  // sample.
  std::string CopySample(const std::string& name) { return test::CopySample(dir.Path(), name); }

  std::string Folder(const std::string& name) { return test::MadeFolder(dir.Path(), name); }

  // The answer is scripted before the click, because the click opens the file dialog and takes the
  // answer before it returns.
  void Add(FilterEntry entry, const Entries& files) {
    dialogs.WillPick(entry, files);
    form->Button(app::Command::kAddFiles)->click();
  }

  // Runs the listed files into `folder` and waits for the run's end.
  void Process(const std::string& folder) {
    // Scripted first for the same reason as in Add: the Process click asks for the folder at once.
    // The run itself goes on after the click, so its results may be looked at only after the wait.
    dialogs.WillChoose(folder);
    form->Button(app::Command::kProcess)->click();
    test::WaitForRunEnd(*form);
  }

  // Members are destroyed in reverse order, so the window goes before the dialogs it was given and
  // before the folder it worked in.
  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  std::unique_ptr<gui::MainWindow> form;
};

// Neither a folder chooser nor a message box may have come up, and the text put into the journal
// beforehand has to survive.
TEST_F(RunTest, AnEmptyListDoesNothingAtAll) {
  test::JournalOf(*form)->setPlainText("kept");
  form->Button(app::Command::kProcess)->click();
  EXPECT_TRUE(dialogs.folder_starts.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_EQ(test::JournalLines(*form), Entries{"kept"});
}

// Cancelling is not the same as doing nothing: the old journal is cleared and the completion box
// is shown, yet the working folder stays as it was and no file is written.
TEST_F(RunTest, ACancelledFolderChooserEmptiesTheJournalAndStillSaysComplete) {
  Add(FilterEntry::kPackages, {CopySample("DATA.MTD")});
  test::JournalOf(*form)->setPlainText("an older journal");
  // Read before the click, so that the checks below compare with the state before the cancelled
  // run.
  const std::string folder_before = form->Model().CurrentFolder();
  dialogs.WillCancelFolder();
  form->Button(app::Command::kProcess)->click();
  EXPECT_EQ(dialogs.folder_starts, std::vector<std::string>{folder_before});
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>{kOperationComplete});
  EXPECT_EQ(test::JournalLines(*form), Entries{});
  EXPECT_EQ(test::ExtractedOf(*form)->text(), "Extracted: 0");
  EXPECT_EQ(test::StatusOf(*form)->text(), "");
  EXPECT_EQ(test::EnabledButtons(*form), kAllListCommands);
  EXPECT_EQ(form->Model().WorkDir(), folder_before);
  EXPECT_FALSE(fs::exists(folder_before + "/result.log"));
  EXPECT_FALSE(fs::exists(dir / "game/TIM"));
}

// An extraction first makes a valid log, then one of its images is removed, so the check has
// exactly one problem to find.
TEST_F(RunTest, CheckShowsEveryProblemInTheJournalAndWritesNothing) {
  const std::string work = Folder("work");
  Add(FilterEntry::kPackages, {CopySample("DATA.MTD")});
  Process(work);
  fs::remove(work + "/TIM/DATA_LOGO.tim");
  Add(FilterEntry::kLogFiles, {work + "/result.log"});
  const std::string out = Folder("out");
  dialogs.WillChoose(out);
  form->Button(app::Command::kCheck)->click();
  // Looked at before the wait, since the click starts the check and returns without its result.
  EXPECT_FALSE(form->Button(app::Command::kCheck)->isEnabled());  // held while the check runs
  test::WaitForRunEnd(*form);
  const Entries journal = test::JournalLines(*form);
  // Stops the test here if the count is off, so that the two lines below can be indexed.
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0], work + "/result.log:2: error: DATA.MTD: Cannot open file " + work +
                            "/TIM/DATA_LOGO.TIM");
  EXPECT_EQ(journal[1], "Check finished: 1 error, 0 warnings.");
  EXPECT_EQ(dialogs.boxes.back(), "warning:Check found 1 error; see the journal");
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(form->Button(app::Command::kCheck)->isEnabled());
}

// The mode is the same PAK extraction as for the plain packages entry; the difference lies in the
// files written. A TIM image gets .bmp added after its own extension, giving DATA_LOGO.TIM.bmp,
// while TITLE, a BMP already, is written as DATA_TITLE.bmp.
TEST_F(RunTest, ThePackagesEntryForEditableImagesExtractsTimsAsBmps) {
  const std::string data = CopySample("DATA.MTD");
  Add(FilterEntry::kPackagesTimAsBmp, {data});
  EXPECT_EQ(form->Model().ProcessMode(), test::Extracting("PAK"));
  const std::string work = Folder("work");
  Process(work);
  EXPECT_TRUE(fs::exists(work + "/TIM/DATA_LOGO.TIM.bmp"));
  EXPECT_FALSE(fs::exists(work + "/TIM/DATA_LOGO.tim"));
  EXPECT_TRUE(fs::exists(work + "/TIM/DATA_TITLE.bmp"));
}

TEST_F(RunTest, TheTextEntryForTranslationEditorsWritesAPoThatALogInsertsFrom) {
  const std::string table = CopySample("MENU.OFS");
  // The table's companion has to lie beside it: the insertion at the end reports MENU.bin as the
  // file that received the text.
  CopySample("MENU.bin");
  Add(FilterEntry::kTextAsPo, {table});
  EXPECT_EQ(form->Model().ProcessMode(), test::Extracting("OFS"));
  const std::string work = Folder("work");
  Process(work);
  EXPECT_FALSE(fs::exists(work + "/MENU.txt"));
  std::string po = test::ReadFile(work + "/MENU.po");
  // The search for msgstr starts at the entry's msgctxt, because a PO file's header has a msgstr
  // of its own further up. The 9 characters replaced are the whole of msgstr "" with its space and
  // two quotes.
  po.replace(po.find("msgstr \"\"", po.find("msgctxt \"00000000\"")), 9, "msgstr \"Новая игра\"");
  samplekit::WriteFile(work + "/MENU.po", po);
  Add(FilterEntry::kLogFiles, {work + "/result.log"});
  Process(Folder("out"));
  // One translated entry out of 5 gives 20%, and the other 4 count as untranslated.
  EXPECT_EQ(test::JournalLines(*form),
            (Entries{"MENU.OFS: 1 of 5 entries translated (20%), 0 fuzzy, 4 untranslated",
                     "Text inserted to MENU.bin"}));
}

// The first run leaves a journal and so enables Save results. The cancelled one empties the
// journal but leaves the button on, and saving then writes a valid RTF document without lines.
TEST_F(RunTest, ACancelledRunLeavesSaveResultsEnabledAndSavesAnEmptyJournal) {
  Add(FilterEntry::kPackages, {CopySample("MENU.MAD")});
  Process(Folder("work"));
  ASSERT_TRUE(form->Button(app::Command::kSaveJournal)->isEnabled());
  dialogs.WillCancelFolder();
  form->Button(app::Command::kProcess)->click();
  EXPECT_TRUE(form->Button(app::Command::kSaveJournal)->isEnabled());
  dialogs.WillSaveAs(dir / "empty.txt");
  form->Button(app::Command::kSaveJournal)->click();
  EXPECT_EQ(test::ReadFile(dir / "empty.txt"), app::JournalRtf({}));
}

TEST_F(RunTest, AnExtractionRunShowsItsJournalAndWritesResultLog) {
  const std::string data = CopySample("DATA.MTD");
  const std::string menu = CopySample("MENU.MAD");
  Add(FilterEntry::kPackages, {data, menu});
  const std::string work = Folder("work");
  Process(work);

  // The chooser opens in the folder that the sample files were added from.
  EXPECT_EQ(dialogs.folder_starts, std::vector<std::string>{dir / "game"});
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>{kOperationComplete});
  EXPECT_EQ(test::JournalLines(*form),
            (Entries{"LOGO.TIM extracted.", "FACE.TIM extracted.", "SKY.TIM extracted.",
                     "TITLE.BMP extracted.", "BACK.TIM extracted.", "CURSOR.bmp extracted."}));
  // The log keeps the order of the list and of the entries in each package, with a #Format and
  // #Source pair starting each package. Its lines end in CRLF.
  EXPECT_EQ(test::ReadFile(work + "/result.log"),
            "#Format: PAK\r\n#Source: " + data +
                "\r\nTIM/DATA_LOGO.TIM\r\n"
                "TIM/DATA_FACE.TIM\r\nTIM/DATA_SKY.TIM\r\n"
                "TIM/DATA_TITLE.BMP\r\n#Format: PAK\r\n#Source: " +
                menu +
                "\r\n"
                "TIM/MENU_BACK.TIM\r\nTIM/MENU_CURSOR.bmp\r\n");
  // The log names this image with the extension .TIM, while the file on disk ends in .tim.
  EXPECT_TRUE(fs::exists(work + "/TIM/DATA_LOGO.tim"));
  // The end of the run: the status emptied, the files extracted counted,
  // bars at 0, the commands given back.
  EXPECT_EQ(test::StatusOf(*form)->text(), "");
  // The count is of packages, not of images: two packages were read, although the journal lists
  // six images.
  EXPECT_EQ(test::ExtractedOf(*form)->text(), "Extracted: 2");
  EXPECT_FALSE(test::ExtractedOf(*form)->isHidden());
  EXPECT_EQ(test::ProgressOf(*form)->value(), 0);
  EXPECT_EQ(test::TotalOf(*form)->value(), 0);
  EXPECT_EQ(test::EnabledButtons(*form), std::string(kAllListCommands) + " SaveJournal");
  EXPECT_EQ(form->Model().WorkDir(), work);
  // The chosen folder also becomes the current one, so both now differ from the game folder that
  // the run started from.
  EXPECT_EQ(form->Model().CurrentFolder(), work);
  EXPECT_FALSE(form->Model().Running());
}

// The full round trip: what is extracted and inserted again without any edit must give back each
// game file byte for byte.
TEST_F(RunTest, ExtractionAndInsertionFromTheWindowGiveBackTheGameFiles) {
  const Entries packages = {CopySample("DATA.MTD"), CopySample("MENU.MAD")};
  const std::string table = CopySample("MENU.OFS");
  CopySample("MENU.bin");

  Add(FilterEntry::kPackages, packages);
  const std::string images = Folder("images");
  Process(images);
  Add(FilterEntry::kText, {table});
  const std::string texts = Folder("texts");
  Process(texts);
  EXPECT_TRUE(fs::exists(texts + "/MENU.txt"));

  // The two logs one by one, then both through a saved list file.
  Add(FilterEntry::kLogFiles, {images + "/result.log", texts + "/result.log"});
  // Inserted files go to a folder of their own, so the originals beside the sources stay untouched
  // and the comparison below reads new files.
  const std::string out = Folder("out");
  Process(out);
  EXPECT_EQ(test::JournalLines(*form).back(), "Text inserted to MENU.bin");
  // An insertion extracts nothing: no count is shown.
  EXPECT_TRUE(test::ExtractedOf(*form)->isHidden());
  // The saved list holds the two logs. Adding that list file in their place has to lead to the
  // same insertion.
  dialogs.WillSaveAs(dir / "project.lst");
  form->Button(app::Command::kSaveList)->click();
  Add(FilterEntry::kListFiles, {dir / "project.lst"});
  const std::string listed = Folder("listed");
  Process(listed);

  // One box for each of the four runs: images, texts, the insertion from the logs and the one from
  // the list file.
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>(4, kOperationComplete));
  for (const std::string& folder : {out, listed}) {
    for (const char* name : {"DATA.MTD", "MENU.MAD", "MENU.OFS", "MENU.bin"}) {
      // Compared with the bundled samples and not with the copies in the game folder, so a run
      // that altered its own sources could not pass.
      EXPECT_EQ(test::ReadFile(folder + "/" + name), test::ReadFile(test::SamplePath(name)))
          << folder << "/" << name;
    }
    // Insertion runs write no project log.
    EXPECT_FALSE(fs::exists(folder + "/result.log")) << folder;
  }
}

// The missing file comes first in the list, so nothing from MENU.MAD may appear: the error ends
// the run instead of skipping to the next file.
TEST_F(RunTest, AnErrorEndsTheRunInItsErrorBoxAndTheWindowStaysUsable) {
  const std::string missing = dir / "game/GONE.MTD";
  const std::string menu = CopySample("MENU.MAD");
  Add(FilterEntry::kPackages, {missing, menu});
  const std::string work = Folder("work");
  Process(work);

  // The error box takes the place of the completion box, and the same message is kept in the
  // journal.
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>{"error:Cannot open file " + missing});
  EXPECT_EQ(test::JournalLines(*form), Entries{"Cannot open file " + missing});
  EXPECT_FALSE(fs::exists(work + "/result.log"));
  EXPECT_FALSE(fs::exists(work + "/TIM/MENU_BACK.tim"));
  // Nothing is left in hand: nothing to stop, a journal to save.
  EXPECT_EQ(test::EnabledButtons(*form), std::string(kAllListCommands) + " SaveJournal");
  EXPECT_EQ(test::StatusOf(*form)->text(), "");
  EXPECT_EQ(test::ExtractedOf(*form)->text(), "Extracted: 0");
  EXPECT_FALSE(form->Model().Running());

  // The next run works.
  form->Button(app::Command::kClearList)->click();
  // Just the file that exists is listed this time, and it goes into the same folder as the failed
  // run.
  Add(FilterEntry::kPackages, {menu});
  Process(work);
  EXPECT_EQ(dialogs.boxes.back(), kOperationComplete);
  EXPECT_EQ(test::EnabledButtons(*form), std::string(kAllListCommands) + " SaveJournal");
}

// Each ending gets a window and dialogs of its own, so nothing left by one case can hide a fault
// in the next.
TEST_F(RunTest, EveryEndOfARunShowsNothingInHandAndOffersTheJournal) {
  for (const test::RunEnding& ending : test::RunEndings()) {
    SCOPED_TRACE(ending.what);
    test::ScriptedDialogs scripted;
    // The second argument replaces the engine with a runner that ends its run in the given way.
    gui::MainWindow window(scripted, test::RunEndingInItsFile(ending));
    scripted.WillPick(FilterEntry::kText, {dir / "game/MENU.OFS"});
    window.Button(app::Command::kAddFiles)->click();
    scripted.WillChoose(dir.Path());
    scripted.WillAnswer(false);  // asked only whether to replace edited files
    window.Button(app::Command::kProcess)->click();
    test::WaitForRunEnd(window);
    EXPECT_EQ(test::StatusOf(window)->text(), "");
    EXPECT_EQ(test::ProgressOf(window)->value(), 0);
    EXPECT_EQ(test::TotalOf(window)->value(), 0);
    EXPECT_EQ(test::EnabledButtons(window), std::string(kAllListCommands) + " SaveJournal");
    // The line written before the run ended has to stay first, whatever the ending adds after it.
    EXPECT_EQ(test::JournalLines(window).front(), "Text from MENU.bin half read.");
  }
}

// Here the good file comes first, unlike in the test of the missing first file, so there is a
// finished file whose status and progress could be left behind.
TEST_F(RunTest, AFailureInTheSecondFileLeavesNoTraceOfTheFirstInTheStatus) {
  const std::string menu = CopySample("MENU.MAD");
  const std::string missing = dir / "game/GONE.MTD";
  Add(FilterEntry::kPackages, {menu, missing});
  Process(Folder("work"));
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>{"error:Cannot open file " + missing});
  EXPECT_EQ(test::StatusOf(*form)->text(), "");
  EXPECT_EQ(test::ProgressOf(*form)->value(), 0);
  EXPECT_EQ(test::EnabledButtons(*form), std::string(kAllListCommands) + " SaveJournal");
}

// Not a check: the picture of the window after a failed run that
// scripts/screenshot-failed-run.sh puts in docs/, taken when
// EITOOL_SCREENSHOTS names a folder.
TEST_F(RunTest, PictureOfTheWindowAfterAFailedRun) {
  // Without the variable the test is skipped and not failed, so ordinary runs leave no picture
  // behind.
  const char* pictures = std::getenv("EITOOL_SCREENSHOTS");
  if (pictures == nullptr) GTEST_SKIP() << "EITOOL_SCREENSHOTS names no folder for the picture";
  const std::string data = CopySample("DATA.MTD");
  Add(FilterEntry::kPackages, {data, dir / "game/GONE.MTD"});
  Process(Folder("work"));
  // Makes sure that the run ended in a single box before the window is pictured.
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  form->show();
  // save() returns false when the picture cannot be written, for example because the folder does
  // not exist, and that fails the test.
  ASSERT_TRUE(form->grab().save(
      QString::fromStdString(std::string(pictures) + "/qt-window-after-error.png")));
}

TEST_F(RunTest, AFileWithoutJournalLinesLeavesSaveResultsDisabled) {
  // A package holding no image: nothing is extracted, nothing is journalled.
  const std::string bare =
      dir.Write("game/BARE.MTD", samplekit::MakePackage({{"README.DAT", "nothing to see"}}));
  Add(FilterEntry::kPackages, {bare});
  Process(Folder("work"));
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>{kOperationComplete});
  // The run counts as complete, but SaveJournal is missing from the enabled buttons because the
  // journal has no line to save.
  EXPECT_EQ(test::EnabledButtons(*form), kAllListCommands);
}

// A window over the stepped stand-in, to look at it in the middle of a run.
class SteppedRunTest : public ::testing::Test {
 protected:
  // The runner pauses at set points and goes on when a test calls Resume, so the window can be
  // examined at a known moment of the run.
  SteppedRunTest() : form(std::make_unique<gui::MainWindow>(dialogs, runner.Runner())) {
    form->show();
  }
  // The runner is let go before the window is destroyed. An assertion that fails midway leaves the
  // run paused, and this order covers that case too.
  ~SteppedRunTest() override {
    runner.Abandon();
    form.reset();
  }

  // Whether the list would take a file dragged over it.
  bool DragIsAccepted(const std::string& file) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    // A drag event starts out ignored, so it comes back accepted only if the list's handler took
    // it. It is sent straight to the viewport, which is the part of the list that receives drags,
    // and sendEvent returns after it has been handled.
    QDragEnterEvent enter(test::ListOf(*form)->viewport()->rect().center(), Qt::CopyAction, &data,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(test::ListOf(*form)->viewport(), &enter);
    return enter.isAccepted();
  }

  // Returns with the run paused inside the first file. The names are bare and no such files are
  // made, since the runner stands in for the engine.
  void StartRun(const Entries& files) {
    dialogs.WillPick(FilterEntry::kPackages, files);
    form->Button(app::Command::kAddFiles)->click();
    dialogs.WillChoose(dir.Path());
    form->Button(app::Command::kProcess)->click();
    test::WaitUntilPaused(runner);
  }

  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  // Declared before the window, whose constructor call takes its Runner().
  test::SteppedRunner runner;
  std::unique_ptr<gui::MainWindow> form;
};

// For two files the run pauses four times: in A, after A, in B and after B. The fourth Resume lets
// it end.
TEST_F(SteppedRunTest, DuringARunOnlyExitStopSaveResultsAndTheJournalAreUsable) {
  StartRun({"A.MTD", "B.MTD"});
  // In the first file: Stop on, Save results off, the journal has the focus.
  EXPECT_TRUE(form->Model().Running());
  EXPECT_EQ(test::EnabledButtons(*form), "Exit Stop");
  EXPECT_EQ(form->focusWidget(), test::JournalOf(*form));
  EXPECT_EQ(test::JournalLines(*form), Entries{"Handled A.MTD"});

  // The list takes no drag meanwhile.
  EXPECT_FALSE(DragIsAccepted(dir / "C.MTD"));
  // Neither a second run nor a change of the list can start meanwhile.
  form->Button(app::Command::kProcess)->click();
  // Called directly, past the refused drag, to show that the window itself also turns files away
  // during a run. The click above has no effect because the button is disabled.
  form->AddDroppedFiles({QString::fromStdString(dir / "C.MTD")});
  // The one start recorded is that of StartRun; a second run would have asked for a folder again.
  EXPECT_EQ(dialogs.folder_starts.size(), 1u);
  EXPECT_EQ(test::ListEntries(*form), (Entries{"A.MTD", "B.MTD"}));

  // Between the files: Stop off, Save results on (the journal has a line).
  runner.Resume();
  test::WaitUntilPaused(runner);
  // Stop works on the file in hand, so it is off while there is none.
  EXPECT_EQ(test::EnabledButtons(*form), "Exit SaveJournal");
  // In the second file.
  runner.Resume();
  test::WaitUntilPaused(runner);
  EXPECT_EQ(test::EnabledButtons(*form), "Exit Stop");
  runner.Resume();
  test::WaitUntilPaused(runner);
  runner.Resume();
  test::WaitForRunEnd(*form);
  EXPECT_EQ(test::EnabledButtons(*form), std::string(kAllListCommands) + " SaveJournal");
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>{kOperationComplete});
  EXPECT_TRUE(DragIsAccepted(dir / "C.MTD"));
}

// The request does not break off the file in hand. The first Resume finishes A.MTD and the second
// lets the run end, so one of three files was started. A stopped run still shows the completion
// box.
TEST_F(SteppedRunTest, StopEndsTheRunAfterTheFileInHand) {
  StartRun({"A.MTD", "B.MTD", "C.MTD"});
  form->Button(app::Command::kStop)->click();
  EXPECT_FALSE(form->Button(app::Command::kStop)->isEnabled());
  EXPECT_TRUE(form->Model().StopRequested());
  runner.Resume();
  test::WaitUntilPaused(runner);
  runner.Resume();
  test::WaitForRunEnd(*form);
  EXPECT_EQ(runner.FilesStarted(), 1);
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>{kOperationComplete});
  EXPECT_EQ(test::EnabledButtons(*form), std::string(kAllListCommands) + " SaveJournal");
}

TEST_F(SteppedRunTest, ClosingOrExitingDuringARunStopsItAndClosesWhenItHasEnded) {
  // Both ways of leaving have to behave alike, so they go through the same steps and the message
  // names the one that failed.
  const struct {
    const char* how;
    std::function<void(gui::MainWindow&)> close;
  } cases[] = {
      {"close box", [](gui::MainWindow& window) { window.close(); }},
      {"Exit", [](gui::MainWindow& window) { window.Button(app::Command::kExit)->click(); }},
  };
  for (const auto& c : cases) {
    // The fixture's window and runner are put away first, as each case needs a run that starts
    // from the beginning.
    runner.Abandon();
    form.reset();
    test::SteppedRunner stepped;
    dialogs.boxes.clear();
    form = std::make_unique<gui::MainWindow>(dialogs, stepped.Runner());
    form->show();
    bool closed = false;
    QObject::connect(form.get(), &gui::MainWindow::Closed, [&closed] { closed = true; });
    dialogs.WillPick(FilterEntry::kPackages, {"A.MTD", "B.MTD"});
    form->Button(app::Command::kAddFiles)->click();
    dialogs.WillChoose(dir.Path());
    form->Button(app::Command::kProcess)->click();
    test::WaitUntilPaused(stepped);

    c.close(*form);
    // Closing in the middle of a run is only noted: the window stays visible and asks the run to
    // stop, as the Stop button would.
    EXPECT_FALSE(closed) << c.how;
    EXPECT_TRUE(form->isVisible()) << c.how;
    EXPECT_TRUE(form->Model().StopRequested()) << c.how;
    EXPECT_FALSE(form->Button(app::Command::kStop)->isEnabled()) << c.how;
    stepped.Resume();
    test::WaitUntilPaused(stepped);
    stepped.Resume();
    test::WaitForRunEnd(*form);
    // The user closes once; the window goes by itself when the run has ended.
    EXPECT_TRUE(closed) << c.how;
    EXPECT_FALSE(form->isVisible()) << c.how;
    EXPECT_EQ(stepped.FilesStarted(), 1) << c.how;
    // The user asked to leave: no closing box holds the window open.
    EXPECT_TRUE(dialogs.boxes.empty()) << c.how;
    // The window uses this pass's runner, which is destroyed at the end of the loop body, so the
    // window has to go first.
    form.reset();
  }
}

// Entry names in Windows-1251 Cyrillic: the journal shows them as they are,
// and Save results writes what it shows.
TEST_F(RunTest, AJournalOfCyrillicNamesIsShownAndSavedAsItIs) {
  // "ЛОГОТИП.TIM" and "ЁЖИК_ёжик.BMP" in Windows-1251.
  const std::string package =
      dir.Write("game/ИГРА.MTD",
                samplekit::MakePackage(
                    {{"\xCB\xCE\xC3\xCE\xD2\xC8\xCF.TIM", samplekit::MakeTim(4, 8, 2)},
                     {"\xA8\xC6\xC8\xCA_\xB8\xE6\xE8\xEA.BMP", samplekit::MakeBmp24(4, 2)}}));
  Add(FilterEntry::kPackages, {package});
  Process(Folder("работа"));
  const Entries journal = {"ЛОГОТИП.TIM extracted.", "ЁЖИК_ёжик.BMP extracted."};
  EXPECT_EQ(test::JournalLines(*form), journal);
  dialogs.WillSaveAs(dir / "журнал.txt");
  form->Button(app::Command::kSaveJournal)->click();
  // The saved file must equal the RTF made from the expected lines, so a name garbled on its way
  // to the file shows up here.
  EXPECT_EQ(test::ReadFile(dir / "журнал.txt"), app::JournalRtf(journal));
}

TEST_F(RunTest, PreviewWritesThePageIntoTheChosenFolderAndOpensIt) {
  test::RecordingBrowser browser;
  // The recording browser notes the page it is asked to open and starts nothing.
  form->Model().SetBrowser(&browser);
  const std::string table = CopySample("MENU.OFS");
  CopySample("MENU.bin");
  const std::string font = CopySample("FONT.TAB");
  CopySample("FONT.bmp");
  Add(FilterEntry::kText, {table});
  // Text and font are extracted into separate folders, because each run writes a result.log of its
  // own.
  Process(Folder("texts"));
  Add(FilterEntry::kFont, {font});
  Process(Folder("fonts"));

  Add(FilterEntry::kLogFiles, {dir / "texts/result.log", dir / "fonts/result.log"});
  EXPECT_TRUE(form->Button(app::Command::kPreview)->isEnabled());
  dialogs.WillChoose(Folder("view"));
  form->Button(app::Command::kPreview)->click();
  // Written on the worker thread: the buttons are held meanwhile; the
  // journal of the runs before can still be saved.
  EXPECT_EQ(test::EnabledButtons(*form), "Exit SaveJournal");
  test::WaitForRunEnd(*form);
  // The list now holds logs, so Check and Preview are offered along with the list commands.
  EXPECT_EQ(test::EnabledButtons(*form),
            "AddFiles SaveList RemoveSelected ClearList Process Check Exit SaveJournal Preview");
  const std::string page = dir / "view/preview.html";
  EXPECT_EQ(browser.opened, Entries{page});
  EXPECT_TRUE(fs::exists(page));
  // Both boxes come from the two extractions; a preview that opens its page shows none.
  EXPECT_EQ(dialogs.boxes, std::vector<std::string>(2, kOperationComplete));

  // A browser that cannot be started: the window says so and gives the path.
  browser.starts = false;
  dialogs.WillChoose(dir / "view");
  form->Button(app::Command::kPreview)->click();
  test::WaitForRunEnd(*form);
  EXPECT_EQ(dialogs.boxes.back(),
            "warning:The preview page was written, but the system's browser could not be started "
            "to show it. Open it yourself:\n" +
                page);
  // The journal records the page even though the browser failed, since the writing itself
  // succeeded.
  EXPECT_EQ(test::JournalLines(*form).back(), "Preview written to " + page);
  // The browser is local to this test while the window belongs to the fixture and lives longer, so
  // the pointer is taken back before the browser is destroyed.
  form->Model().SetBrowser(nullptr);
}

}  // namespace
}  // namespace eitool
