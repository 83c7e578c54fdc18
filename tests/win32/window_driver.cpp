/*
 * Drives the window by sending messages to its own controls and reads those controls back as UTF-8
 * text, so tests can compare what is displayed with what the model holds. Dialog answers are
 * scripted: a test queues the answer first, then sends the click that makes the model ask for it.
 * Clicks and drops end by pumping the thread's queue, so work already posted to the window has run
 * before the test looks.
 */
#include "window_driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>

#include "win32/control_ids.h"
#include "win32/wide_text.h"

namespace eitool::test {

namespace {

using app::Command;
using winui::CommandId;

// Stop and Save results are push buttons of their own; this decides whether ShownCommands asks the
// tool bar or the control itself for a command's state.
bool OnToolBar(Command command) {
  return command != Command::kStop && command != Command::kSaveJournal;
}

// The extra character holds the terminating null that GetWindowTextW writes; cutting to the
// returned length drops it again, so an empty control gives an empty string.
std::wstring WindowText(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Packs a point as mouse messages carry it, y in the high word: (13, 13) becomes 0x000D000D. The
// masks keep a negative x from spilling into y.
LPARAM PointParameter(int x, int y) {
  return static_cast<LPARAM>((static_cast<DWORD>(y & 0xFFFF) << 16) |
                             static_cast<DWORD>(x & 0xFFFF));
}

}  // namespace

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void PumpUntil(const std::function<bool()>& done) {
  while (!done()) {
    // The 50 ms limit has `done` asked again even when no message comes, for conditions another
    // thread changes silently.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    PumpMessages();
  }
}

WindowFixture::WindowFixture(app::RunWorker::Runner runner)
    : model(std::make_unique<app::FormModel>(dialogs, ui, app::FormSettings{dir.Path(), {}},
                                             std::move(runner))),
      window(std::make_unique<winui::MainWindow>(*model, ui)) {
  model->SetView(window.get());
  window->OnDestroyed([this] { destroyed = true; });
  if (!window->Create(GetModuleHandleW(nullptr))) {
    ADD_FAILURE() << "the window was not created";
    return;
  }
  // Left hidden: under Wine without a window manager, hiding a shown window
  // waits for the manager in vain. The controls answer all the same.
  PumpMessages();
}

WindowFixture::~WindowFixture() {
  // The window was built on a reference to the model, so it goes first.
  window.reset();
  model.reset();
}

void WindowFixture::ClickTool(Command command) {
  const HWND bar = Control(winui::kToolBar);
  // TB_GETITEMRECT wants a button's position, not its command id.
  const auto index =
      SendMessageW(bar, TB_COMMANDTOINDEX, static_cast<WPARAM>(CommandId(command)), 0);
  RECT place{};
  ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(&place)))
      << CommandName(command);
  const LPARAM middle =
      PointParameter((place.left + place.right) / 2, (place.top + place.bottom) / 2);
  SendMessageW(bar, WM_MOUSEMOVE, 0, middle);
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, middle);
  SendMessageW(bar, WM_LBUTTONUP, 0, middle);
  PumpMessages();
}

bool WindowFixture::ClickButton(Command command) {
  const HWND button = Control(CommandId(command));
  // A sent message reaches a disabled control too, unlike real input, so the state is checked
  // here.
  if (!IsWindowEnabled(button)) return false;
  SendMessageW(button, BM_CLICK, 0, 0);
  PumpMessages();
  return true;
}

void WindowFixture::Add(FilterEntry entry, const std::vector<std::string>& files) {
  dialogs.WillPick(entry, files);
  ClickTool(Command::kAddFiles);
}

// The names form one block, each ended by a null and the whole by one more: A and BC give
// A\0BC\0\0.
void WindowFixture::Drop(const std::vector<std::string>& paths) {
  std::wstring names;
  for (const std::string& path : paths) {
    names += winui::Wide(path);
    names += L'\0';
  }
  names += L'\0';
  const std::size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
  // GHND gives movable, zeroed memory: it must be locked to be written, and the header fields not
  // set below stay zero.
  const HGLOBAL memory = GlobalAlloc(GHND, bytes);
  ASSERT_NE(memory, nullptr);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names.data(),
              names.size() * sizeof(wchar_t));
  GlobalUnlock(memory);
  // The window owns the drop from here: it ends it with DragFinish.
  SendMessageW(Window(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  PumpMessages();
}

std::string WindowFixture::ShownCommands() const {
  const HWND bar = Control(winui::kToolBar);
  return CommandNames([&](Command command) {
    if (OnToolBar(command)) {
      return SendMessageW(bar, TB_ISBUTTONENABLED, static_cast<WPARAM>(CommandId(command)), 0) != 0;
    }
    return IsWindowEnabled(Control(CommandId(command))) != FALSE;
  });
}

std::string WindowFixture::ModelCommands() const {
  return CommandNames([this](Command command) { return model->Enabled(command); });
}

std::vector<std::string> WindowFixture::ListEntries() const {
  const HWND list = Control(winui::kFileList);
  std::vector<std::string> entries;
  const auto count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring text(
        static_cast<std::size_t>(SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0)) + 1,
        L'\0');
    const auto length = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i),
                                     reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(length));
    entries.push_back(winui::Utf8(text));
  }
  return entries;
}

std::vector<std::string> WindowFixture::JournalLines() const {
  return window->JournalAsShown().value_or(std::vector<std::string>{});
}

std::string WindowFixture::Text(int control) const {
  return winui::Utf8(WindowText(Control(control)));
}

}  // namespace eitool::test
