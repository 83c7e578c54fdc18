// eitool-gui.exe: the form as a native window over the engine.

#include <windows.h>

#include <ole2.h>

#include <string>
#include <vector>

#include "app/form_model.h"
#include "app/form_texts.h"
#include "win32/main_window.h"
#include "win32/wide_text.h"
#include "win32/win32_browser.h"
#include "win32/win32_dialogs.h"
#include "win32/window_ui_thread.h"

namespace {

// The first call returns the size with the closing 0, the second the length without it: for
// C:\work, 8 and then 7, so the string carries no trailing 0.
std::string CurrentFolder() {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> folder(length + 1, L'\0');
  const DWORD copied = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  return eitool::winui::Utf8(std::wstring(folder.data(), copied));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  using namespace eitool;
  // The folder chooser's new-style dialog needs OLE on this thread.
  const bool ole = SUCCEEDED(OleInitialize(nullptr));
  // The inner block destroys the window, model and dialogs before OleUninitialize runs.
  int status = 0;
  {
    // Declaration order matters: the window holds the model and ui, so it must be destroyed before
    // them.
    winui::WindowUiThread ui;
    winui::Win32Dialogs dialogs;
    app::FormModel model(dialogs, ui, app::FormSettings{CurrentFolder(), "C:\\work"});
    winui::MainWindow window(model, ui);
    model.SetView(&window);
    winui::Win32Browser browser;
    model.SetBrowser(&browser);
    // Runs at WM_NCDESTROY; the quit message makes GetMessageW return 0, and its 0 becomes the
    // exit status.
    window.OnDestroyed([] { PostQuitMessage(0); });
    if (!window.Create(instance)) {
      MessageBoxW(nullptr, winui::Wide(app::texts::kWindowNotCreated).c_str(),
                  winui::Wide(app::texts::kCaption).c_str(), MB_OK | MB_ICONERROR);
      status = 1;
    } else {
      dialogs.SetOwner(window.Handle());
      ShowWindow(window.Handle(), show);
      UpdateWindow(window.Handle());
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Shortcuts go first, before IsDialogMessageW can consume the key.
        if (window.TranslateShortcut(message)) continue;
        // Tab moves between the controls as in a dialog.
        if (window.Handle() != nullptr && IsDialogMessageW(window.Handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      status = static_cast<int>(message.wParam);
    }
    // The browser and window die before the model, so it must drop its pointers to them here.
    dialogs.SetOwner(nullptr);
    model.SetView(nullptr);
    model.SetBrowser(nullptr);
  }
  if (ole) OleUninitialize();
  return status;
}
