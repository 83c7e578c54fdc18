#pragma once

#include <windows.h>

#include <shellapi.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/form_model.h"
#include "win32/window_ui_thread.h"

namespace eitool::winui {

/// The form as a native window: a view of app::FormModel. It shows the
/// model's state and turns clicks, drops and closing into the model's
/// commands; every rule (which button is usable, what a drop adds, when the
/// window may close) stays in the model.
class MainWindow : public app::FormView {
 public:
  /// `model` and `ui` must outlive the window; call model.SetView(this).
  MainWindow(app::FormModel& model, WindowUiThread& ui) : model_(model), ui_(ui) {}
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// Makes the window, hidden, centred on its monitor; false when the system
  /// refuses. Call once, then ShowWindow.
  bool Create(HINSTANCE instance);
  /// Null before Create and once the window is gone.
  HWND Handle() const { return window_; }

  /// Gives a tool bar command its key (Ctrl+O, F5...) from anywhere in the
  /// window; true when `message` was such a key and is handled. The message
  /// loop asks before anything else.
  bool TranslateShortcut(MSG& message) const;

  /// Called once the window has been destroyed (the program ends its loop).
  void OnDestroyed(std::function<void()> action) { on_destroyed_ = std::move(action); }

  // app::FormView
  void ListChanged(bool focus_last) override;
  void CommandsChanged() override;
  void JournalCleared() override;
  void JournalLineAdded(const std::string& line) override;
  void StatusChanged(const std::string& text) override;
  void ProgressChanged(int position) override;
  void TotalChanged(int position) override;
  void ExtractedChanged(const std::string& text) override;
  void FocusJournal() override;
  void CloseWindow() override;
  std::optional<std::vector<std::string>> JournalAsShown() const override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT OnMessage(UINT message, WPARAM w, LPARAM l);

  void BuildControls();
  void BuildToolBar();
  void BuildShortcuts();
  void LayOut();
  void PlaceWindow(const RECT* suggested);
  int Scaled(int length) const;
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  void OnCommand(int id);
  void OnDropFiles(HDROP drop);
  void Paint();

  app::FormModel& model_;
  WindowUiThread& ui_;
  HINSTANCE instance_ = nullptr;
  HWND window_ = nullptr;
  std::function<void()> on_destroyed_;  // told once the window is gone
  HFONT font_ = nullptr;
  HACCEL shortcuts_ = nullptr;
  UINT dpi_ = 96;
  int journal_lines_ = 0;
  const wchar_t* journal_class_ = nullptr;
};

}  // namespace eitool::winui
