// Runs from the form: the folder chooser, the engine on its worker thread,
// the commands during and after a run, Stop, closing during a run, errors,
// and the reports of a run that outlives its form.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/form_model.h"
#include "app/journal_rtf.h"
#include "app_test_support.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using app::Command;
using Entries = std::vector<std::string>;

using test::kAllListCommands;
using test::kOperationComplete;

// A form over the real engine, or over the stepped stand-in.
class FormRunTest : public ::testing::Test {
 protected:
  explicit FormRunTest(app::RunWorker::Runner runner = RunProcess)
      : model(std::make_unique<app::FormModel>(dialogs, ui, app::FormSettings{dir.Path(), {}},
                                               std::move(runner))) {
    model->SetView(&view);
  }

  std::string CopySample(const std::string& name) { return test::CopySample(dir.Path(), name); }

  std::string Folder(const std::string& name) { return test::MadeFolder(dir.Path(), name); }

  void Add(FilterEntry entry, const Entries& files) {
    dialogs.WillPick(entry, files);
    model->AddFiles();
  }

  // Runs the listed files into `folder` and waits for the run's end.
  void Process(const std::string& folder) {
    dialogs.WillChoose(folder);
    model->Process();
    test::WaitForRunEnd(ui, view);
  }

  std::string Enabled() const { return test::EnabledCommands(*model); }

  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  test::QueuedUiThread ui;
  test::RecordingView view;
  std::unique_ptr<app::FormModel> model;
};

TEST_F(FormRunTest, AnEmptyListDoesNothingAtAll) {
  model->Process();
  model->Check();
  EXPECT_TRUE(dialogs.folder_starts.empty());
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(FormRunTest, ACancelledFolderChooserEmptiesTheJournalAndStillSaysComplete) {
  Add(FilterEntry::kPackages, {CopySample("DATA.MTD")});
  const std::string folder_before = model->CurrentFolder();
  view.calls.clear();
  dialogs.WillCancelFolder();
  model->Process();
  EXPECT_EQ(dialogs.folder_starts, Entries{folder_before});
  EXPECT_EQ(dialogs.boxes, Entries{kOperationComplete});
  EXPECT_EQ(view.calls, (Entries{"journal-cleared", "run-finished"}));
  EXPECT_EQ(Enabled(), kAllListCommands);
  EXPECT_EQ(model->WorkDir(), folder_before);
  EXPECT_FALSE(model->Running());
  EXPECT_FALSE(fs::exists(folder_before + "/result.log"));
}

TEST_F(FormRunTest, AnExtractionRunFillsTheJournalAndGivesTheCommandsBack) {
  const std::string data = CopySample("DATA.MTD");
  Add(FilterEntry::kPackages, {data});
  const std::string work = Folder("work");
  // A folder as a dialog may give it, with a separator at its end.
  Process(work + "/");
  EXPECT_EQ(dialogs.boxes, Entries{kOperationComplete});
  EXPECT_EQ(model->JournalLines(), (Entries{"LOGO.TIM extracted.", "FACE.TIM extracted.",
                                            "SKY.TIM extracted.", "TITLE.BMP extracted."}));
  EXPECT_TRUE(fs::exists(work + "/result.log"));
  EXPECT_EQ(model->WorkDir(), work);
  EXPECT_EQ(model->CurrentFolder(), work);
  EXPECT_EQ(Enabled(), std::string(kAllListCommands) + " SaveJournal");
  EXPECT_GT(view.focus_journal, 0);

  // Save results writes what the journal holds.
  dialogs.WillSaveAs(dir / "journal.txt");
  model->SaveJournal();
  EXPECT_EQ(test::ReadFile(dir / "journal.txt"), app::JournalRtf(model->JournalLines()));
  EXPECT_EQ(dialogs.boxes.back(), "info:Operation status|journal.txt");
  EXPECT_FALSE(model->Enabled(Command::kSaveJournal));
}

TEST_F(FormRunTest, AnExtractionAsksBeforeItReplacesAnEditedFile) {
  Add(FilterEntry::kPackages, {CopySample("DATA.MTD")});
  const std::string work = Folder("work");
  Process(work);
  const std::string extracted = test::ReadFile(work + "/TIM/DATA_LOGO.tim");
  dir.Write("work/TIM/DATA_LOGO.tim", "edited");
  dialogs.boxes.clear();

  // No: nothing is written, and the journal says why.
  dialogs.WillAnswer(false);
  Process(work);
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_TRUE(dialogs.boxes[0].starts_with("question:Nothing was extracted: 1 file in " + work))
      << dialogs.boxes[0];
  EXPECT_TRUE(dialogs.boxes[0].ends_with("Replace them with what the extraction writes?"));
  EXPECT_EQ(test::ReadFile(work + "/TIM/DATA_LOGO.tim"), "edited");
  ASSERT_EQ(model->JournalLines().size(), 1u);
  EXPECT_TRUE(model->JournalLines()[0].starts_with("Nothing was extracted"));
  EXPECT_EQ(Enabled(), std::string(kAllListCommands) + " SaveJournal");

  // Yes: the extraction runs again, allowed to replace them, without a second folder choice.
  dialogs.boxes.clear();
  dialogs.WillAnswer(true);
  dialogs.WillChoose(work);
  model->Process();
  test::WaitForRunEnd(ui, view);
  EXPECT_EQ(dialogs.boxes.back(), kOperationComplete);
  EXPECT_EQ(dialogs.folder_starts.size(), 3u);
  EXPECT_EQ(test::ReadFile(work + "/TIM/DATA_LOGO.tim"), extracted);
  EXPECT_EQ(model->JournalLines().front(), "LOGO.TIM extracted.");
  EXPECT_EQ(Enabled(), std::string(kAllListCommands) + " SaveJournal");
}

TEST_F(FormRunTest, ACancelledRunLeavesSaveResultsEnabledAndSavesAnEmptyJournal) {
  Add(FilterEntry::kPackages, {CopySample("MENU.MAD")});
  Process(Folder("work"));
  ASSERT_TRUE(model->Enabled(Command::kSaveJournal));
  dialogs.WillCancelFolder();
  model->Process();
  EXPECT_TRUE(model->Enabled(Command::kSaveJournal));
  dialogs.WillSaveAs(dir / "empty.txt");
  model->SaveJournal();
  EXPECT_EQ(test::ReadFile(dir / "empty.txt"), app::JournalRtf({}));
}

TEST_F(FormRunTest, AJournalThatCannotBeWrittenShowsItsErrorAndKeepsSaveResults) {
  Add(FilterEntry::kPackages, {CopySample("MENU.MAD")});
  Process(Folder("work"));
  const std::string target = dir / "missing/journal.txt";
  dialogs.WillSaveAs(target);
  model->SaveJournal();
  EXPECT_EQ(dialogs.boxes.back(), "error:Cannot create file " + target);
  EXPECT_TRUE(model->Enabled(Command::kSaveJournal));
}

TEST_F(FormRunTest, CheckReplaysTheLogsWritingNothing) {
  const std::string work = Folder("work");
  Add(FilterEntry::kPackages, {CopySample("DATA.MTD")});
  Process(work);
  fs::remove(work + "/TIM/DATA_LOGO.tim");
  Add(FilterEntry::kLogFiles, {work + "/result.log"});
  const std::string out = Folder("out");
  dialogs.WillChoose(out);
  model->Check();
  EXPECT_FALSE(model->Enabled(Command::kCheck));  // held while the check runs
  test::WaitForRunEnd(ui, view);
  ASSERT_EQ(model->JournalLines().size(), 2u);
  EXPECT_EQ(model->JournalLines()[1], "Check finished: 1 error, 0 warnings.");
  EXPECT_EQ(dialogs.boxes.back(), "warning:Check found 1 error; see the journal");
  EXPECT_TRUE(fs::is_empty(out));
  EXPECT_TRUE(model->Enabled(Command::kCheck));
}

// What the box at the end of a check says, by what the check found.
TEST_F(FormRunTest, ACheckThatFoundProblemsEndsInAWarningThatCountsThem) {
  const struct {
    int errors;
    int warnings;
    const char* box;
  } cases[] = {
      {0, 0, "info:Process status:|Operation complete!"},
      {1, 0, "warning:Check found 1 error; see the journal"},
      {2, 1, "warning:Check found 2 errors and 1 warning; see the journal"},
      {0, 2, "warning:Check found 2 warnings; see the journal"},
  };
  for (const auto& found : cases) {
    SCOPED_TRACE(found.box);
    test::ScriptedDialogs scripted;
    test::QueuedUiThread thread;
    test::RecordingView shown;
    app::FormModel form(scripted, thread, app::FormSettings{dir.Path(), {}},
                        [&found](RunReporter& reporter, const RunRequest& request) {
                          reporter.StartRun(request.check_only);
                          for (int i = 0; i < found.errors; ++i) reporter.ReportCheckError("bad");
                          for (int i = 0; i < found.warnings; ++i) reporter.AddWarning("odd");
                          return RunEnd::kCompleted;
                        });
    form.SetView(&shown);
    scripted.WillPick(FilterEntry::kLogFiles, {dir / "result.log"});
    form.AddFiles();
    scripted.WillChoose(dir.Path());
    form.Check();
    test::WaitForRunEnd(thread, shown);
    EXPECT_EQ(scripted.boxes, Entries{found.box});
  }
}

// The next run most often goes where the last went: its chooser starts
// there, not in the game's folder where the open dialog last was.
TEST_F(FormRunTest, TheFolderChooserStartsInTheLastWorkingFolder) {
  const std::string work = Folder("work");
  Add(FilterEntry::kPackages, {CopySample("MENU.MAD")});
  EXPECT_EQ(model->CurrentFolder(), dir / "game");
  Process(work);
  Add(FilterEntry::kText, {CopySample("MENU.OFS")});
  EXPECT_EQ(model->CurrentFolder(), dir / "game");
  dialogs.WillCancelFolder();
  model->Process();
  ASSERT_EQ(dialogs.folder_requests.size(), 2u);
  EXPECT_EQ(dialogs.folder_requests[0],
            (app::FolderRequest{"Select working folder", dir / "game", true}));
  EXPECT_EQ(dialogs.folder_requests[1], (app::FolderRequest{"Select working folder", work, true}));
}

// A check writes nothing: its chooser creates no folder, and a folder
// that does not exist yet is checked against as it is.
TEST_F(FormRunTest, ACheckAsksForNoFolderToCreate) {
  const std::string work = Folder("work");
  Add(FilterEntry::kPackages, {CopySample("MENU.MAD")});
  Process(work);
  Add(FilterEntry::kLogFiles, {work + "/result.log"});
  const std::string missing = dir / "not yet";
  dialogs.WillChoose(missing);
  model->Check();
  test::WaitForRunEnd(ui, view);
  EXPECT_EQ(dialogs.folder_requests.back(),
            (app::FolderRequest{"Select the working folder to check against (nothing is written)",
                                work, false}));
  EXPECT_EQ(model->JournalLines().back(), "Check finished: 0 errors, 0 warnings.");
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(FormRunTest, AnErrorEndsTheRunInItsErrorBoxAndTheFormStaysUsable) {
  const std::string missing = dir / "game/GONE.MTD";
  const std::string menu = CopySample("MENU.MAD");
  Add(FilterEntry::kPackages, {missing, menu});
  const std::string work = Folder("work");
  Process(work);
  EXPECT_EQ(dialogs.boxes, Entries{"error:Cannot open file " + missing});
  // The journal keeps the error, which the box takes with it, and can be
  // saved; nothing is left to stop.
  EXPECT_EQ(model->JournalLines(), Entries{"Cannot open file " + missing});
  EXPECT_EQ(Enabled(), std::string(kAllListCommands) + " SaveJournal");
  EXPECT_FALSE(model->Running());

  model->ClearList();
  Add(FilterEntry::kPackages, {menu});
  Process(work);
  EXPECT_EQ(dialogs.boxes.back(), kOperationComplete);
  EXPECT_EQ(Enabled(), std::string(kAllListCommands) + " SaveJournal");
}

TEST_F(FormRunTest, ExtractedCountsTheFilesTheRunExtractedAndIsHiddenWhereItMeansNothing) {
  EXPECT_EQ(model->Extracted(), "Extracted: 0");
  const std::string data = CopySample("DATA.MTD");
  const std::string menu = CopySample("MENU.MAD");
  const std::string work = Folder("work");
  Add(FilterEntry::kPackages, {data, menu});
  Process(work);
  EXPECT_EQ(model->Extracted(), "Extracted: 2");

  // A failure in the second file: the first was extracted.
  model->ClearList();
  Add(FilterEntry::kPackages, {menu, dir / "game/GONE.MTD"});
  Process(Folder("again"));
  EXPECT_EQ(model->Extracted(), "Extracted: 1");

  // A replay and a check extract nothing: the label is hidden.
  Add(FilterEntry::kLogFiles, {work + "/result.log"});
  Process(Folder("out"));
  EXPECT_EQ(model->Extracted(), "");
  EXPECT_EQ(view.calls.back(), "run-finished");
  dialogs.WillChoose(Folder("checked"));
  model->Check();
  test::WaitForRunEnd(ui, view);
  EXPECT_EQ(model->Extracted(), "");
}

// A file abandoned at a stop request is reported as finished, then as
// stopped (the engine's order): it is not counted as extracted.
TEST_F(FormRunTest, AFileAbandonedAtAStopIsNotCountedAsExtracted) {
  test::ScriptedDialogs scripted;
  test::QueuedUiThread thread;
  test::RecordingView shown;
  app::FormModel form(scripted, thread, app::FormSettings{dir.Path(), {}},
                      [](RunReporter& reporter, const RunRequest&) {
                        for (const char* name : {"A.MTD", "B.MTD"}) {
                          reporter.Observer().FileStarted();
                          reporter.AddJournalLine(std::string(name) + " extracted.");
                          reporter.Observer().FileFinished();
                          if (std::string_view(name) == "A.MTD") {
                            reporter.SetTotal(50);
                          } else {
                            reporter.AddJournalLineEvenInCheck("Stopped during B.MTD");
                          }
                        }
                        reporter.SetTotal(0);
                        return RunEnd::kStopped;
                      });
  form.SetView(&shown);
  scripted.WillPick(FilterEntry::kPackages, {"A.MTD", "B.MTD"});
  form.AddFiles();
  scripted.WillChoose(dir.Path());
  form.Process();
  test::WaitForRunEnd(thread, shown);
  EXPECT_EQ(form.Extracted(), "Extracted: 1");
}

TEST_F(FormRunTest, AFileWithoutJournalLinesLeavesSaveResultsDisabled) {
  const std::string bare =
      dir.Write("game/BARE.MTD", samplekit::MakePackage({{"README.DAT", "nothing to see"}}));
  Add(FilterEntry::kPackages, {bare});
  Process(Folder("work"));
  EXPECT_EQ(dialogs.boxes, Entries{kOperationComplete});
  EXPECT_EQ(Enabled(), kAllListCommands);
}

TEST_F(FormRunTest, AFailureInTheSecondFileLeavesNoTraceOfTheFirstInTheStatus) {
  const std::string menu = CopySample("MENU.MAD");
  const std::string missing = dir / "game/GONE.MTD";
  Add(FilterEntry::kPackages, {menu, missing});
  Process(Folder("work"));
  EXPECT_EQ(dialogs.boxes, Entries{"error:Cannot open file " + missing});
  EXPECT_EQ(model->Status(), "");
  EXPECT_EQ(view.calls.back(), "run-finished");
  EXPECT_EQ(view.progress, 0);
  EXPECT_EQ(view.total, 0);
  EXPECT_EQ(Enabled(), std::string(kAllListCommands) + " SaveJournal");
}

TEST_F(FormRunTest, EveryEndOfARunClearsTheStatusAndTheBarsAndOffersTheJournal) {
  for (const test::RunEnding& ending : test::RunEndings()) {
    SCOPED_TRACE(ending.what);
    test::ScriptedDialogs scripted;
    test::QueuedUiThread thread;
    test::RecordingView shown;
    app::FormModel form(scripted, thread, app::FormSettings{dir.Path(), {}},
                        test::RunEndingInItsFile(ending));
    form.SetView(&shown);
    scripted.WillPick(FilterEntry::kText, {dir / "game/MENU.OFS"});
    form.AddFiles();
    scripted.WillChoose(dir.Path());
    scripted.WillAnswer(false);  // asked only whether to replace edited files
    form.Process();
    test::WaitForRunEnd(thread, shown);
    EXPECT_EQ(form.Status(), "");
    EXPECT_EQ(shown.progress, 0);
    EXPECT_EQ(shown.total, 0);
    EXPECT_EQ(test::EnabledCommands(form), std::string(kAllListCommands) + " SaveJournal");
  }
}

// The form over the stepped stand-in, to look at it in the middle of a run.
class SteppedFormRunTest : public FormRunTest {
 protected:
  SteppedFormRunTest() : FormRunTest(runner.Runner()) {}
  ~SteppedFormRunTest() override {
    runner.Abandon();
    model.reset();
  }

  void StartRun(const Entries& files) {
    Add(FilterEntry::kPackages, files);
    dialogs.WillChoose(dir.Path());
    model->Process();
    Paused();
  }

  // Waits for the run's next pause and takes in what it reported so far.
  void Paused() {
    runner.WaitUntilPaused();
    ui.RunPosted();
  }

  test::SteppedRunner runner;
};

TEST_F(SteppedFormRunTest, DuringARunOnlyExitStopAndSaveResultsAreUsable) {
  StartRun({"A.MTD", "B.MTD"});
  EXPECT_TRUE(model->Running());
  EXPECT_EQ(Enabled(), "Exit Stop");
  EXPECT_FALSE(model->DropsAllowed());
  EXPECT_EQ(model->JournalLines(), Entries{"Handled A.MTD"});

  // Neither a second run nor a change of the list can start meanwhile.
  model->Process();
  model->Check();
  model->AddFiles();
  model->AddDropped({dir / "C.MTD"});
  model->RemoveSelected({0});
  model->ClearList();
  EXPECT_EQ(dialogs.folder_starts.size(), 1u);
  EXPECT_EQ(dialogs.open_requests.size(), 1u);
  EXPECT_EQ(model->Entries(), (Entries{"A.MTD", "B.MTD"}));

  // Between the files: Stop off, Save results on (the journal has a line).
  runner.Resume();
  Paused();
  EXPECT_EQ(Enabled(), "Exit SaveJournal");
  // In the second file.
  runner.Resume();
  Paused();
  EXPECT_EQ(Enabled(), "Exit Stop");
  runner.Resume();
  Paused();
  runner.Resume();
  test::WaitForRunEnd(ui, view);
  EXPECT_EQ(Enabled(), std::string(kAllListCommands) + " SaveJournal");
  EXPECT_TRUE(model->DropsAllowed());
  EXPECT_EQ(dialogs.boxes, Entries{kOperationComplete});
}

TEST_F(SteppedFormRunTest, StopEndsTheRunAfterTheFileInHand) {
  StartRun({"A.MTD", "B.MTD", "C.MTD"});
  model->StopRun();
  EXPECT_FALSE(model->Enabled(Command::kStop));
  EXPECT_TRUE(model->StopRequested());
  runner.Resume();
  Paused();
  runner.Resume();
  test::WaitForRunEnd(ui, view);
  EXPECT_EQ(runner.FilesStarted(), 1);
  EXPECT_EQ(dialogs.boxes, Entries{kOperationComplete});
  EXPECT_EQ(Enabled(), std::string(kAllListCommands) + " SaveJournal");
}

TEST_F(SteppedFormRunTest, ClosingDuringARunStopsItAndClosesOnceItHasEnded) {
  StartRun({"A.MTD", "B.MTD"});
  EXPECT_FALSE(model->RequestClose());
  EXPECT_TRUE(model->StopRequested());
  EXPECT_FALSE(model->Enabled(Command::kStop));
  EXPECT_EQ(model->Status(), "Stopping: the window closes when the file in hand is done.");
  runner.Resume();
  Paused();
  runner.Resume();
  test::WaitForRunEnd(ui, view);
  EXPECT_EQ(view.calls.back(), "close");
  EXPECT_EQ(runner.FilesStarted(), 1);
  // The user asked to leave: no closing box holds the window open.
  EXPECT_TRUE(dialogs.boxes.empty());
  EXPECT_TRUE(model->RequestClose());
}

TEST_F(SteppedFormRunTest, ReportsLeftBehindByAFormThatIsGoneAreDropped) {
  StartRun({"A.MTD", "B.MTD"});
  runner.Abandon();
  model.reset();  // stops and joins the run; its last reports stay queued
  ui.RunPosted();
  EXPECT_EQ(dialogs.boxes, Entries{});
}

}  // namespace
}  // namespace eitool
