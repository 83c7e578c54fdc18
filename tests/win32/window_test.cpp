// The native window as a view of the form model: its layout, the state of
// every button after each command, the list, drops, closing, and the bridge
// that brings the run's reports to the window's thread.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <richedit.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/form_texts.h"
#include "app/journal_rtf.h"
#include "win32/control_ids.h"
#include "win32/wide_text.h"
#include "window_driver.h"

namespace eitool {
namespace {

using app::Command;
using Entries = std::vector<std::string>;
using winui::CommandId;

using test::kAllListCommands;

class WindowTest : public ::testing::Test {
 protected:
  test::WindowFixture form;
};

// The place of a control in the window's client area.
RECT PlaceOf(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

std::string Describe(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " +
         std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top);
}

TEST_F(WindowTest, TheWindowHasItsCaptionSizeAndControlsInTheirPlaces) {
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  if (dpi != 96) GTEST_SKIP() << "the layout is given at 96 DPI; this display has " << dpi;

  wchar_t caption[64] = {};
  GetWindowTextW(form.Window(), caption, 64);
  EXPECT_EQ(winui::Utf8(caption), "Extract\\Insert Tool");
  EXPECT_NE(GetClassLongPtrW(form.Window(), GCLP_HICON), 0u) << "no icon";
  RECT client{};
  GetClientRect(form.Window(), &client);
  EXPECT_EQ(Describe(client), "0,0 688x464");

  const struct {
    int id;
    const char* place;
    const char* text;
  } controls[] = {
      {winui::kFileList, "0,26 688x189", nullptr},
      {winui::kJournal, "0,215 688x183", nullptr},
      {winui::kProcessGroup, "0,398 688x66", " Process "},
      {winui::kCurrentMessage, "12,414 318x13", ""},
      {CommandId(Command::kSaveJournal), "506,408 105x19", "Save results"},
      {CommandId(Command::kStop), "612,408 71x19", "Stop"},
      {winui::kProgress, "12,430 671x13", nullptr},
      {winui::kTotal, "12,446 671x13", nullptr},
  };
  for (const auto& c : controls) {
    EXPECT_EQ(Describe(PlaceOf(form.Control(c.id))), c.place) << c.id;
    if (c.text != nullptr) {
      EXPECT_EQ(form.Text(c.id), c.text) << c.id;
    }
  }
  // At least its designed width: a wider font must not cut the text off.
  const RECT extracted = PlaceOf(form.Control(winui::kExtracted));
  EXPECT_EQ(extracted.left, 334);
  EXPECT_EQ(extracted.top, 412);
  EXPECT_GE(extracted.right - extracted.left, 57);
  EXPECT_EQ(form.Text(winui::kExtracted), "Extracted: 0");

  // The tool bar: eight flat buttons side by side from (2,2), in this order.
  const HWND bar = form.Control(winui::kToolBar);
  const Command order[] = {Command::kAddFiles,  Command::kSaveList, Command::kRemoveSelected,
                           Command::kClearList, Command::kProcess,  Command::kExit,
                           Command::kCheck,     Command::kPreview};
  ASSERT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 8);
  for (int i = 0; i < 8; ++i) {
    TBBUTTON button{};
    SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
    EXPECT_EQ(button.idCommand, CommandId(order[i])) << i;
    // Its tool tip: what it does and its key.
    wchar_t tip[128] = {};
    SendMessageW(bar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(button.idCommand),
                 reinterpret_cast<LPARAM>(tip));
    EXPECT_EQ(winui::Utf8(tip), app::texts::ToolTip(order[i])) << i;
    RECT place{};
    SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&place));
    MapWindowPoints(bar, form.Window(), reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(Describe(place), std::to_string(2 + i * 23) + ",2 23x22") << i;
  }
  EXPECT_NE(GetWindowLongPtrW(bar, GWL_STYLE) & TBSTYLE_FLAT, 0);
}

// Moved to a denser monitor, the window lays itself out again at its scale.
TEST_F(WindowTest, OnADenserMonitorEveryPlaceIsScaled) {
  RECT suggested{10, 10, 1100, 800};
  SendMessageW(form.Window(), 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  const struct {
    int id;
    const char* place;
  } controls[] = {
      {winui::kFileList, "0,39 1032x284"},     {winui::kJournal, "0,323 1032x274"},
      {winui::kProcessGroup, "0,597 1032x99"}, {CommandId(Command::kStop), "918,612 107x29"},
      {winui::kTotal, "18,669 1007x20"},
  };
  for (const auto& c : controls) {
    EXPECT_EQ(Describe(PlaceOf(form.Control(c.id))), c.place) << c.id;
  }
  const HWND bar = form.Control(winui::kToolBar);
  ASSERT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 8);
  RECT last{};
  SendMessageW(bar, TB_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&last));
  MapWindowPoints(bar, form.Window(), reinterpret_cast<POINT*>(&last), 2);
  // Buttons of a tool bar share one width: 23 * 1.5 rounds up for each.
  EXPECT_EQ(Describe(last), "248,3 35x33");
  // The rebuilt tool bar shows the model's state, not a fresh one's.
  EXPECT_EQ(form.ShownCommands(), "AddFiles Exit");
}

// The model holds the rules (form_model_test.cpp); here every button, as the
// window shows it, follows the model after each command given by a click.
TEST_F(WindowTest, EveryButtonShowsTheStateTheModelGivesIt) {
  const std::string a = form.dir / "A.MTD";
  const std::string b = form.dir / "B.MTD";
  const std::string lst = form.dir.Write("p.lst", "one.log\r\ntwo.log\r\n");
  const struct {
    const char* event;
    std::function<void(test::WindowFixture&)> act;
    const char* shown;
  } steps[] = {
      {"start-up", [](test::WindowFixture&) {}, "AddFiles Exit"},
      {"Add cancelled on an empty list",
       [](test::WindowFixture& f) {
         f.dialogs.WillCancelOpen();
         f.ClickTool(Command::kAddFiles);
       },
       "AddFiles Exit"},
      {"Add of packages",
       [&](test::WindowFixture& f) {
         f.Add(FilterEntry::kPackages, {a, b});
       },
       kAllListCommands},
      {"Add cancelled on a filled list",
       [](test::WindowFixture& f) {
         f.dialogs.WillCancelOpen();
         f.ClickTool(Command::kAddFiles);
       },
       kAllListCommands},
      {"Remove leaves an entry",
       [](test::WindowFixture& f) {
         SendMessageW(f.Control(winui::kFileList), LB_SETSEL, TRUE, 0);
         f.ClickTool(Command::kRemoveSelected);
       },
       kAllListCommands},
      {"Remove leaves the list empty",
       [](test::WindowFixture& f) {
         SendMessageW(f.Control(winui::kFileList), LB_SETSEL, TRUE, -1);
         f.ClickTool(Command::kRemoveSelected);
       },
       "AddFiles Exit"},
      {"Add of a list file", [&](test::WindowFixture& f) { f.Add(FilterEntry::kListFiles, {lst}); },
       "AddFiles SaveList RemoveSelected ClearList Process Check Exit Preview"},
      {"Save list",
       [](test::WindowFixture& f) {
         f.dialogs.WillSaveAs(f.dir / "saved.lst");
         f.ClickTool(Command::kSaveList);
       },
       "AddFiles SaveList RemoveSelected ClearList Process Check Exit Preview"},
      {"Add of logs",
       [&](test::WindowFixture& f) { f.Add(FilterEntry::kLogFiles, {f.dir / "r.log"}); },
       "AddFiles SaveList RemoveSelected ClearList Process Check Exit Preview"},
      {"Clear", [](test::WindowFixture& f) { f.ClickTool(Command::kClearList); }, "AddFiles Exit"},
      {"a greyed button takes no click",
       [](test::WindowFixture& f) {
         f.ClickTool(Command::kProcess);  // no folder chooser may come up
         f.ClickTool(Command::kSaveList);
       },
       "AddFiles Exit"},
      {"Stop without a run", [](test::WindowFixture& f) { f.model->StopRun(); }, "AddFiles Exit"},
  };
  for (const auto& step : steps) {
    step.act(form);
    EXPECT_EQ(form.ShownCommands(), step.shown) << step.event;
    EXPECT_EQ(form.ShownCommands(), form.ModelCommands()) << step.event;
  }
  EXPECT_TRUE(form.dialogs.folder_starts.empty());
  EXPECT_EQ(form.dialogs.save_requests.size(), 1u);
  // The list file's lines came in as paths in its folder, and are saved so.
  EXPECT_EQ(test::ReadFile(form.dir / "saved.lst"),
            form.dir / "one.log" + "\r\n" + form.dir / "two.log" + "\r\n");
}

// A key pressed in the window, as the message loop hands it over.
bool PressKey(test::WindowFixture& form, WORD key, bool control) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = control ? 0x80 : 0;
  SetKeyboardState(keys);
  MSG message{form.Control(winui::kFileList), WM_KEYDOWN, key, 1, 0, {0, 0}};
  const bool handled = form.window->TranslateShortcut(message);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  test::PumpMessages();
  return handled;
}

// Every tool button is reached from the keyboard: its key, which its tool
// tip names, gives its command while it is usable and nothing while greyed.
TEST_F(WindowTest, EachToolButtonsKeyGivesItsCommandOnlyWhileItIsUsable) {
  PressKey(form, 'S', true);
  PressKey(form, VK_F5, false);
  EXPECT_TRUE(form.dialogs.save_requests.empty());
  EXPECT_TRUE(form.dialogs.folder_starts.empty());

  form.dialogs.WillPick(FilterEntry::kPackages, {"A.MTD"});
  EXPECT_TRUE(PressKey(form, 'O', true));
  EXPECT_EQ(form.ListEntries(), std::vector<std::string>{"A.MTD"});
  form.dialogs.WillCancelSave();
  PressKey(form, 'S', true);
  EXPECT_EQ(form.dialogs.save_requests.size(), 1u);
  form.dialogs.WillCancelFolder();
  PressKey(form, VK_F5, false);
  EXPECT_EQ(form.dialogs.folder_starts.size(), 1u);
  PressKey(form, 'N', true);
  EXPECT_TRUE(form.ListEntries().empty());
  // A letter without Ctrl is the list's own.
  EXPECT_FALSE(PressKey(form, 'O', false));
}

TEST_F(WindowTest, WhileTheOpenDialogIsUpTheButtonsShowWhatTheListAllows) {
  form.Add(FilterEntry::kPackages, {form.dir / "A.MTD"});
  std::string during;
  form.dialogs.while_open = [&] { during = form.ShownCommands(); };
  form.dialogs.WillCancelOpen();
  form.ClickTool(Command::kAddFiles);
  EXPECT_EQ(during, "AddFiles ClearList Exit");
  EXPECT_EQ(form.ShownCommands(), kAllListCommands);
}

TEST_F(WindowTest, TheListShowsTheEntriesAndRemoveTakesOutTheSelectedOnes) {
  // Names beyond the ANSI code page cross the window's edge unharmed.
  const Entries all = {form.dir / "Игра/МЕНЮ.MAD", form.dir / "B.MTD", form.dir / "C&D.MTD",
                       form.dir / "漢字.MTD"};
  form.Add(FilterEntry::kPackages, all);
  EXPECT_EQ(form.ListEntries(), all);

  const HWND list = form.Control(winui::kFileList);
  SendMessageW(list, LB_SETSEL, TRUE, 0);
  SendMessageW(list, LB_SETSEL, TRUE, 2);
  form.ClickTool(Command::kRemoveSelected);
  EXPECT_EQ(form.ListEntries(), (Entries{all[1], all[3]}));
  EXPECT_EQ(form.model->Entries(), (Entries{all[1], all[3]}));
  // The focus mark on the last entry, nothing selected.
  EXPECT_EQ(SendMessageW(list, LB_GETCARETINDEX, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETSELCOUNT, 0, 0), 0);

  form.ClickTool(Command::kClearList);
  EXPECT_EQ(form.ListEntries(), Entries{});
}

TEST_F(WindowTest, DroppedFilesGoToTheModelWhichDecidesWhatTheyAdd) {
  const std::string mtd = form.dir / "A.MTD";
  const std::string ofs = form.dir / "M.OFS";
  EXPECT_NE(GetWindowLongPtrW(form.Window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  form.Drop({mtd, form.dir / "Б.MTD"});
  EXPECT_EQ(form.ListEntries(), (Entries{mtd, form.dir / "Б.MTD"}));
  EXPECT_EQ(form.ShownCommands(), kAllListCommands);
  form.Drop({ofs, mtd});
  EXPECT_EQ(form.ListEntries(), (Entries{mtd, form.dir / "Б.MTD"}));
  ASSERT_EQ(form.dialogs.boxes.size(), 1u);
  EXPECT_EQ(form.dialogs.boxes[0].rfind("warning:Cannot add these files together", 0), 0u)
      << form.dialogs.boxes[0];
  form.Drop({ofs});
  EXPECT_EQ(form.ListEntries(), Entries{ofs});
}

// The journal box can be edited, and Save results writes what it shows.
TEST_F(WindowTest, SaveResultsWritesTheJournalAsTheWindowShowsIt) {
  SetWindowTextW(form.Control(winui::kJournal), winui::Wide("first line\rвторая строка").c_str());
  EXPECT_EQ(form.JournalLines(), (Entries{"first line", "вторая строка"}));
  const std::string target = form.dir / "journal.txt";
  form.dialogs.WillSaveAs(target);
  form.model->SaveJournal();
  EXPECT_EQ(form.dialogs.boxes, Entries{"info:Operation status|journal.txt"});
  EXPECT_EQ(test::ReadFile(target), app::JournalRtf({"first line", "вторая строка"}));
}

TEST_F(WindowTest, AnIdleWindowClosesByExitOrByTheCloseBox) {
  const struct {
    const char* how;
    std::function<void(test::WindowFixture&)> close;
  } cases[] = {
      {"Exit", [](test::WindowFixture& f) { f.ClickTool(Command::kExit); }},
      {"close box", [](test::WindowFixture& f) { SendMessageW(f.Window(), WM_CLOSE, 0, 0); }},
  };
  for (const auto& c : cases) {
    test::WindowFixture own;
    const HWND window = own.Window();
    c.close(own);
    EXPECT_TRUE(own.destroyed) << c.how;
    EXPECT_FALSE(IsWindow(window)) << c.how;
    EXPECT_EQ(own.window->Handle(), nullptr) << c.how;
  }
}

TEST_F(WindowTest, WhileAModalDialogIsUpTheWindowNeitherClosesNorTakesDrops) {
  // A modal dialog disables the window it belongs to.
  EnableWindow(form.Window(), FALSE);
  SendMessageW(form.Window(), WM_CLOSE, 0, 0);
  form.Drop({form.dir / "A.MTD"});
  EXPECT_FALSE(form.destroyed);
  EXPECT_EQ(form.model->Entries(), Entries{});
  EnableWindow(form.Window(), TRUE);
  form.Drop({form.dir / "A.MTD"});
  EXPECT_EQ(form.ListEntries(), Entries{form.dir / "A.MTD"});
}

// The journal follows new lines only while it shows its end; a reader who
// scrolled up keeps the place and the selection.
TEST_F(WindowTest, TheJournalFollowsNewLinesOnlyFromItsEnd) {
  const HWND journal = form.Control(winui::kJournal);
  const auto first_visible = [&] { return SendMessageW(journal, EM_GETFIRSTVISIBLELINE, 0, 0); };
  for (int i = 0; i < 100; ++i) form.window->JournalLineAdded("line " + std::to_string(i));
  test::PumpMessages();
  const LRESULT at_end = first_visible();
  EXPECT_GT(at_end, 50);

  SendMessageW(journal, WM_VSCROLL, SB_TOP, 0);
  CHARRANGE selected{2, 4};
  SendMessageW(journal, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selected));
  form.window->JournalLineAdded("read later");
  EXPECT_EQ(first_visible(), 0);
  CHARRANGE kept{};
  SendMessageW(journal, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
  EXPECT_EQ(kept.cpMin, 2);
  EXPECT_EQ(kept.cpMax, 4);

  SendMessageW(journal, WM_VSCROLL, SB_BOTTOM, 0);
  form.window->JournalLineAdded("followed");
  EXPECT_GT(first_visible(), at_end);
  const Entries lines = form.JournalLines();
  ASSERT_EQ(lines.size(), 102u);
  EXPECT_EQ(lines[100], "read later");
  EXPECT_EQ(lines[101], "followed");
}

// A rich edit box holds 32,767 characters unless told otherwise; the journal
// of a long run goes far past that and must keep every line.
TEST_F(WindowTest, TheJournalKeepsEveryLinePastThirtyTwoThousandCharacters) {
  const std::string line(99, 'x');  // 100 characters with its line break
  constexpr int kLines = 500;       // 50,000 characters
  for (int i = 0; i < kLines; ++i) form.window->JournalLineAdded(std::to_string(i % 10) + line);
  test::PumpMessages();
  const Entries lines = form.JournalLines();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  EXPECT_EQ(lines.front(), "0" + line);
  EXPECT_EQ(lines.back(), "9" + line);
}

// --- The window's thread ----------------------------------------------------------

TEST(WindowUiThreadTest, TasksFromAnyThreadRunOnTheWindowsThreadInOrder) {
  test::WindowFixture form;
  const DWORD window_thread = GetCurrentThreadId();
  std::vector<int> ran;
  std::atomic<bool> elsewhere{false};
  std::thread worker([&] {
    for (int i = 0; i < 500; ++i) {
      form.ui.Post([&, i] {
        if (GetCurrentThreadId() != window_thread) elsewhere = true;
        ran.push_back(i);
      });
    }
  });
  worker.join();
  test::PumpUntil([&] { return ran.size() == 500; });
  for (int i = 0; i < 500; ++i) ASSERT_EQ(ran[static_cast<std::size_t>(i)], i);
  EXPECT_FALSE(elsewhere);
}

TEST(WindowUiThreadTest, TasksWaitForTheWindowAndAreDroppedOnceItIsGone) {
  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  winui::WindowUiThread ui;
  app::FormModel model(dialogs, ui, app::FormSettings{dir.Path(), {}});
  winui::MainWindow window(model, ui);
  model.SetView(&window);
  int ran = 0;
  ui.Post([&] { ++ran; });  // no window yet: it waits for one
  ASSERT_TRUE(window.Create(GetModuleHandleW(nullptr)));
  test::PumpUntil([&] { return ran == 1; });

  ui.Post([&] { ++ran; });  // its message is still queued when the window goes
  SendMessageW(window.Handle(), WM_CLOSE, 0, 0);
  ASSERT_EQ(window.Handle(), nullptr);
  ui.Post([&] { ++ran; });
  test::PumpMessages();
  EXPECT_EQ(ran, 1);
  model.SetView(nullptr);
}

}  // namespace
}  // namespace eitool
