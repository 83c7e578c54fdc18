// Runs from the native window: the buttons during a run, Stop, closing during
// a run, drops during a run, and whole extraction and insertion cycles of the
// bundled samples over the real engine.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap/bmp_codec.h"
#include "core/preview/png_image.h"
#include "win32/control_ids.h"
#include "window_driver.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using app::Command;
using Entries = std::vector<std::string>;

using test::kAllListCommands;
using test::kOperationComplete;

// A window over the stepped stand-in, to look at it in the middle of a run.
class SteppedRunTest : public ::testing::Test {
 protected:
  // This body runs before the members are destroyed, so the runner has been told to abandon the
  // run before `form` is torn down, even when a failed ASSERT left the run paused.
  ~SteppedRunTest() override { runner.Abandon(); }

  // Returns with the run at its first pause, inside the first file. The folder answer is queued
  // before the click, because Process asks for it.
  void StartRun(const Entries& files) {
    form.Add(FilterEntry::kPackages, files);
    form.dialogs.WillChoose(form.dir.Path());
    form.ClickTool(Command::kProcess);
    Step();
  }

  // Lets the run reach its next pause and shows what it reported so far.
  void Step() {
    // The order matters: the reports made before the pause reach the window only when this thread
    // pumps, so pumping first could miss some of them.
    runner.WaitUntilPaused();
    test::PumpMessages();
  }

  // Needs another pause ahead, since Step waits for one. The last stretch of a run goes through
  // FinishRun instead.
  void Resume() {
    runner.Resume();
    Step();
  }

  // Waits on the model rather than on a pause, and keeps this thread's messages running meanwhile
  // so that the run's last reports get through.
  void FinishRun() {
    runner.Resume();
    test::PumpUntil([this] { return !form.model->Running(); });
  }

  // Declared before `form`, whose initializer uses it, and therefore also destroyed after it.
  test::SteppedRunner runner;
  test::WindowFixture form{runner.Runner()};
};

// Two files make four pauses: in and after each file. StartRun uses up the first, the table walks
// through the other three, and FinishRun leaves the last one.
TEST_F(SteppedRunTest, DuringARunOnlyExitStopAndSaveResultsAreUsable) {
  StartRun({"A.MTD", "B.MTD"});
  EXPECT_EQ(form.ShownCommands(), "Exit Stop");
  EXPECT_EQ(form.JournalLines(), Entries{"Handled A.MTD"});
  EXPECT_EQ(GetFocus(), form.Control(winui::kJournal));
  // Nothing can be dropped meanwhile, not even by a drop already on its way.
  EXPECT_EQ(GetWindowLongPtrW(form.Window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  // Drop sends its message straight to the window, so it arrives although the accept-files style
  // is off; the refusal has to come from the code that handles it.
  form.Drop({form.dir / "C.MTD"});
  EXPECT_EQ(form.ListEntries(), (Entries{"A.MTD", "B.MTD"}));

  const struct {
    const char* where;
    const char* shown;
  } pauses[] = {
      {"between the files", "Exit SaveJournal"},
      {"in the second file", "Exit Stop"},
      {"after the second file", "Exit SaveJournal"},
  };
  for (const auto& pause : pauses) {
    Resume();
    EXPECT_EQ(form.ShownCommands(), pause.shown) << pause.where;
    // The literal pins the expected state; this second comparison shows that the window and the
    // model agree on it.
    EXPECT_EQ(form.ShownCommands(), form.ModelCommands()) << pause.where;
  }
  FinishRun();
  EXPECT_EQ(form.ShownCommands(), std::string(kAllListCommands) + " SaveJournal");
  EXPECT_EQ(form.JournalLines(), (Entries{"Handled A.MTD", "Handled B.MTD"}));
  EXPECT_EQ(form.dialogs.boxes, std::vector<std::string>{kOperationComplete});
  EXPECT_NE(GetWindowLongPtrW(form.Window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST_F(SteppedRunTest, TheJournalShowsEachLineAsOneLineWhateverItHolds) {
  // The second name holds a CR and an LF. Each is shown as one space, hence the two spaces in "A
  // B.MTD"; a break left in would split the entry into two journal lines.
  StartRun({"Игра\\МЕНЮ.MAD", "A\r\nB.MTD"});
  for (int pause = 2; pause <= 4; ++pause) Resume();
  FinishRun();
  EXPECT_EQ(form.JournalLines(), (Entries{"Handled Игра\\МЕНЮ.MAD", "Handled A  B.MTD"}));
}

// Stop is clicked while the first of three files is paused. That file is finished and reported,
// the other two are not started, and the run still ends with the usual completion box.
TEST_F(SteppedRunTest, StopEndsTheRunAfterTheFileInHand) {
  StartRun({"A.MTD", "B.MTD", "C.MTD"});
  ASSERT_TRUE(form.ClickButton(Command::kStop));
  EXPECT_EQ(form.ShownCommands(), "Exit");
  EXPECT_TRUE(form.model->StopRequested());
  // The first click greyed the button, so ClickButton reports false and sends nothing.
  EXPECT_FALSE(form.ClickButton(Command::kStop));
  // Goes from the pause inside A.MTD to the one after it; FinishRun then lets the run see the
  // request and end.
  Resume();
  FinishRun();
  EXPECT_EQ(runner.FilesStarted(), 1);
  EXPECT_EQ(form.JournalLines(), Entries{"Handled A.MTD"});
  EXPECT_EQ(form.dialogs.boxes, std::vector<std::string>{kOperationComplete});
  EXPECT_EQ(form.ShownCommands(), std::string(kAllListCommands) + " SaveJournal");
}

TEST_F(SteppedRunTest, ClosingDuringARunStopsItAndClosesTheWindowWhenItHasEnded) {
  const struct {
    const char* how;
    std::function<void(test::WindowFixture&)> close;
  } cases[] = {
      {"close box", [](test::WindowFixture& f) { SendMessageW(f.Window(), WM_CLOSE, 0, 0); }},
      {"Exit", [](test::WindowFixture& f) { f.ClickTool(Command::kExit); }},
  };
  for (const auto& c : cases) {
    // Each case ends with its window destroyed, so each needs a runner and a window of its own.
    // The runner comes first because the window's model uses it and must be gone before it.
    test::SteppedRunner stepped;
    test::WindowFixture own(stepped.Runner());
    own.Add(FilterEntry::kPackages, {"A.MTD", "B.MTD"});
    own.dialogs.WillChoose(own.dir.Path());
    own.ClickTool(Command::kProcess);
    stepped.WaitUntilPaused();
    test::PumpMessages();

    c.close(own);
    // The request to close is only noted while a file is in hand: the window still exists and
    // offers nothing but Exit.
    EXPECT_FALSE(own.destroyed) << c.how;
    EXPECT_TRUE(IsWindow(own.Window())) << c.how;
    EXPECT_EQ(own.ShownCommands(), "Exit") << c.how;
    EXPECT_EQ(own.Text(winui::kCurrentMessage),
              "Stopping: the window closes when the file in hand is done.")
        << c.how;
    // The same two stretches as in a stopped run: to the pause after the first file, then to the
    // end.
    stepped.Resume();
    stepped.WaitUntilPaused();
    stepped.Resume();
    // Waits for the window's destruction, not just for Running() to turn false, because the window
    // is what has to go here.
    test::PumpUntil([&] { return own.destroyed; });
    EXPECT_EQ(stepped.FilesStarted(), 1) << c.how;
    // The user asked to leave: no closing box holds the window open.
    EXPECT_TRUE(own.dialogs.boxes.empty()) << c.how;
  }
}

// Each ending gets a fresh window over a runner that ends its run in that way; whatever the
// ending, the status must be empty, both bars at zero and the list's commands usable again.
TEST(RunEndTest, EveryEndOfARunShowsNothingInHandAndOffersTheJournal) {
  for (const test::RunEnding& ending : test::RunEndings()) {
    SCOPED_TRACE(ending.what);
    test::WindowFixture form(test::RunEndingInItsFile(ending));
    form.Add(FilterEntry::kText, {form.dir / "game/MENU.OFS"});
    form.dialogs.WillChoose(form.dir.Path());
    form.dialogs.WillAnswer(false);  // asked only whether to replace edited files
    form.ClickTool(Command::kProcess);
    test::PumpUntil([&form] { return !form.model->Running(); });
    EXPECT_EQ(form.Text(winui::kCurrentMessage), "");
    for (const int bar : {winui::kProgress, winui::kTotal}) {
      EXPECT_EQ(SendMessageW(form.Control(bar), PBM_GETPOS, 0, 0), 0) << bar;
    }
    EXPECT_EQ(form.ShownCommands(),
              "AddFiles SaveList RemoveSelected ClearList Process Exit SaveJournal");
    // Only the first line is compared, which leaves room for lines an ending adds after it.
    EXPECT_EQ(form.JournalLines().front(), "Text from MENU.bin half read.");
  }
}

// A window over the real engine.
class RunTest : public ::testing::Test {
 protected:
  // Works on a copy in the fixture's folder, leaving the bundled sample as the reference that
  // results are compared with.
  std::string CopySample(const std::string& name) {
    return test::CopySample(form.dir.Path(), name);
  }
  std::string Folder(const std::string& name) { return test::MadeFolder(form.dir.Path(), name); }

  // Runs the listed files into `folder` and waits for the run's end.
  void Process(const std::string& folder) {
    // The folder answer must be queued before the click that asks for it.
    form.dialogs.WillChoose(folder);
    form.ClickTool(Command::kProcess);
    test::PumpUntil([this] { return !form.model->Running(); });
  }

  // Built without a runner, so the fixture uses its default, RunProcess.
  test::WindowFixture form;
};

// A full round trip: packages and a text table are extracted into separate folders, the two logs
// are joined through a saved list file, checked, and then inserted from. As nothing was edited
// between, the four files written must equal the samples byte for byte.
TEST_F(RunTest, ExtractionAndInsertionFromTheWindowGiveBackTheGameFiles) {
  const Entries packages = {CopySample("DATA.MTD"), CopySample("MENU.MAD")};
  const std::string table = CopySample("MENU.OFS");
  // Copied beside its table but not added to the list: the run is given only MENU.OFS, yet the
  // journal names MENU.bin.
  CopySample("MENU.bin");

  form.Add(FilterEntry::kPackages, packages);
  const std::string images = Folder("images");
  Process(images);
  EXPECT_EQ(form.JournalLines(),
            (Entries{"LOGO.TIM extracted.", "FACE.TIM extracted.", "SKY.TIM extracted.",
                     "TITLE.BMP extracted.", "BACK.TIM extracted.", "CURSOR.bmp extracted."}));
  // The end of the run: the status emptied, the files extracted counted,
  // the commands given back.
  EXPECT_EQ(form.Text(winui::kExtracted), "Extracted: 2");
  // The style bit is read because IsWindowVisible also looks at the parents, and the fixture's
  // main window is hidden; it would answer false for every control.
  EXPECT_NE(GetWindowLongPtrW(form.Control(winui::kExtracted), GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(form.Text(winui::kCurrentMessage), "");
  for (const int bar : {winui::kProgress, winui::kTotal}) {
    EXPECT_EQ(SendMessageW(form.Control(bar), PBM_GETPOS, 0, 0), 0) << bar;
  }
  EXPECT_EQ(form.ShownCommands(), std::string(kAllListCommands) + " SaveJournal");

  form.Add(FilterEntry::kText, {table});
  const std::string texts = Folder("texts");
  Process(texts);
  EXPECT_TRUE(fs::exists(fs::path(texts + "/MENU.txt")));

  // The two logs through a saved list file: Check first, then the insertion.
  form.Add(FilterEntry::kLogFiles, {images + "/result.log", texts + "/result.log"});
  form.dialogs.WillSaveAs(form.dir / "project.lst");
  form.ClickTool(Command::kSaveList);
  form.Add(FilterEntry::kListFiles, {form.dir / "project.lst"});
  // Save results keeps its state from the last run.
  EXPECT_EQ(form.ShownCommands(),
            "AddFiles SaveList RemoveSelected ClearList Process Check Exit SaveJournal Preview");
  const std::string checked = Folder("checked");
  form.dialogs.WillChoose(checked);
  form.ClickTool(Command::kCheck);
  // Check is a run like Process, so its end is awaited the same way; it must leave the chosen
  // folder empty.
  test::PumpUntil([this] { return !form.model->Running(); });
  EXPECT_TRUE(fs::is_empty(fs::path(checked)));
  const std::string out = Folder("out");
  Process(out);
  // An insertion extracts nothing: no count is shown.
  EXPECT_EQ(GetWindowLongPtrW(form.Control(winui::kExtracted), GWL_STYLE) & WS_VISIBLE, 0);
  EXPECT_EQ(form.JournalLines(), form.model->JournalLines());
  EXPECT_EQ(form.JournalLines().back(), "Text inserted to MENU.bin");

  // One box for each of the four runs: images, texts, Check and insertion. Saving the list added
  // none.
  EXPECT_EQ(form.dialogs.boxes, std::vector<std::string>(4, kOperationComplete));
  for (const char* name : {"DATA.MTD", "MENU.MAD", "MENU.OFS", "MENU.bin"}) {
    EXPECT_EQ(test::ReadFile(out + "/" + name), test::ReadFile(test::SamplePath(name))) << name;
  }

  // Save results writes the journal the window shows, then greys itself.
  form.dialogs.WillSaveAs(form.dir / "journal.txt");
  // ClickButton returns false for a greyed button, so this also proves that Save results was
  // usable.
  ASSERT_TRUE(form.ClickButton(Command::kSaveJournal));
  EXPECT_TRUE(fs::exists(fs::path(form.dir / "journal.txt")));
  EXPECT_EQ(form.dialogs.boxes.back(), "info:Operation status|journal.txt");
  EXPECT_EQ(form.ShownCommands(),
            "AddFiles SaveList RemoveSelected ClearList Process Check Exit Preview");
}

// The window's client area as a PNG file.
bool SaveWindowPicture(HWND window, const std::string& path) {
  RECT client{};
  GetClientRect(window, &client);
  // A client rectangle starts at (0, 0), so its right and bottom are the width and height.
  const int width = client.right;
  const int height = client.bottom;
  const HDC screen = GetDC(window);
  const HDC memory = CreateCompatibleDC(screen);
  const HBITMAP picture = CreateCompatibleBitmap(screen, width, height);
  const HGDIOBJ old = SelectObject(memory, picture);
  // Paints the window and its children at once, so that the copy below does not catch areas still
  // waiting to be drawn.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  // A positive height asks for the rows bottom first, the usual order in a BMP file.
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  // Rows of a DIB are padded to a multiple of four bytes: 5 pixels take 15 bytes and become 16,
  // while 688 pixels take 2064 and need no padding.
  const std::size_t row = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  std::string pixels(row * static_cast<std::size_t>(height), '\0');
  // GetDIBits requires that the bitmap is not selected into a device context, so the old one is
  // put back first.
  SelectObject(memory, old);
  // At 24 bits without compression there is no colour table, so the bare header can stand in for a
  // whole BITMAPINFO.
  GetDIBits(memory, picture, 0, static_cast<UINT>(height), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(picture);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  // The pixels follow the two headers directly: 14 + 40 = 54 bytes in.
  file.bfOffBits = sizeof file + sizeof header;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
  bytes += pixels;
  // The BMP exists only in memory; the project's own codecs turn it into the PNG that is written.
  samplekit::WriteFile(path, EncodePng(DecodeBmp(bytes)));
  return true;
}

// Not a check: the picture of the window after a failed run that
// scripts/screenshot-failed-run.sh puts in docs/, taken when
// EITOOL_SCREENSHOTS names a folder.
TEST_F(RunTest, PictureOfTheWindowAfterAFailedRun) {
  const char* pictures = std::getenv("EITOOL_SCREENSHOTS");
  if (pictures == nullptr) GTEST_SKIP() << "EITOOL_SCREENSHOTS names no folder for the picture";
  // GONE.MTD is listed but never created here, which is what makes the run fail.
  form.Add(FilterEntry::kPackages, {CopySample("DATA.MTD"), form.dir / "game/GONE.MTD"});
  Process(Folder("work"));
  ASSERT_EQ(form.dialogs.boxes.size(), 1u);
  // Shown for the picture: a hidden window's controls draw nothing.
  ShowWindow(form.Window(), SW_SHOWNOACTIVATE);
  UpdateWindow(form.Window());
  test::PumpMessages();
  EXPECT_TRUE(
      SaveWindowPicture(form.Window(), std::string(pictures) + "/win32-window-after-error.png"));
}

// Extracts a text table and a font into separate folders, then lists both logs together for
// Preview. The page is made twice, once with a browser that starts and once with one that does
// not.
TEST_F(RunTest, PreviewWritesThePageIntoTheChosenFolderAndOpensIt) {
  test::RecordingBrowser browser;
  form.model->SetBrowser(&browser);
  const std::string table = CopySample("MENU.OFS");
  CopySample("MENU.bin");
  const std::string font = CopySample("FONT.TAB");
  CopySample("FONT.bmp");
  form.Add(FilterEntry::kText, {table});
  const std::string texts = Folder("texts");
  Process(texts);
  form.Add(FilterEntry::kFont, {font});
  const std::string fonts = Folder("fonts");
  Process(fonts);

  form.Add(FilterEntry::kLogFiles, {texts + "/result.log", fonts + "/result.log"});
  const std::string view = Folder("view");
  form.dialogs.WillChoose(view);
  form.ClickTool(Command::kPreview);
  test::PumpUntil([this] { return !form.model->Running(); });
  const std::string page = test::InFolder(view, "preview.html");
  EXPECT_EQ(browser.opened, Entries{page});
  EXPECT_TRUE(fs::exists(fs::path(page)));

  // A browser that cannot be started: the window says so and gives the path.
  browser.starts = false;
  // Every click on Preview asks for the folder again, so the answer is queued a second time.
  form.dialogs.WillChoose(view);
  form.ClickTool(Command::kPreview);
  test::PumpUntil([this] { return !form.model->Running(); });
  EXPECT_EQ(form.dialogs.boxes.back(),
            "warning:The preview page was written, but the system's browser could not be started "
            "to show it. Open it yourself:\n" +
                page);
  EXPECT_EQ(form.JournalLines().back(), "Preview written to " + page);
  // `browser` is local to this test while the model lives on in the fixture, so the pointer is
  // taken back before it dangles. The checks above use EXPECT, which lets a failed test still get
  // here; an ASSERT would return early.
  form.model->SetBrowser(nullptr);
}

TEST_F(RunTest, TheTextEntryForTranslationEditorsWritesAPoThatALogInsertsFrom) {
  const std::string table = CopySample("MENU.OFS");
  CopySample("MENU.bin");
  form.Add(FilterEntry::kTextAsPo, {table});
  const std::string work = Folder("work");
  Process(work);
  EXPECT_EQ(form.JournalLines(), Entries{"Text from MENU.bin extacted to MENU.po."});
  std::string po = test::ReadFile(work + "/MENU.po");
  // The inner search finds the entry whose context is 00000000 and the outer one the first empty
  // msgstr after it, which passes over the one in the file's header. The 9 replaced characters are
  // exactly msgstr "".
  po.replace(po.find("msgstr \"\"", po.find("msgctxt \"00000000\"")), 9, "msgstr \"Новая игра\"");
  samplekit::WriteFile(work + "/MENU.po", po);
  form.Add(FilterEntry::kLogFiles, {work + "/result.log"});
  Process(Folder("out"));
  // One translated entry of five is 20%, and the four left empty do not keep the text from being
  // inserted.
  EXPECT_EQ(form.JournalLines(),
            (Entries{"MENU.OFS: 1 of 5 entries translated (20%), 0 fuzzy, 4 untranslated",
                     "Text inserted to MENU.bin"}));
}

}  // namespace
}  // namespace eitool
