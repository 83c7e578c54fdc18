#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form_model.h"
#include "app_test_support.h"
#include "support/test_support.h"
#include "win32/main_window.h"
#include "win32/window_ui_thread.h"

// The native window driven as a person would drive it, through window
// messages to its real controls, and read back as its controls show it.
namespace eitool::test {

/// Runs the messages waiting for this thread's windows.
void PumpMessages();
/// Pumps until `done` holds (a hang is left to the test's time limit).
void PumpUntil(const std::function<bool()>& done);

/// A form over the engine (or a stand-in), with scripted dialogs.
class WindowFixture {
 public:
  explicit WindowFixture(app::RunWorker::Runner runner = RunProcess);
  ~WindowFixture();

  HWND Window() const { return window->Handle(); }
  HWND Control(int id) const { return GetDlgItem(Window(), id); }

  /// Clicks a tool bar button with the mouse, at its middle; a greyed button
  /// takes no click, as on screen.
  void ClickTool(app::Command command);
  /// Clicks a push button (Stop, Save results); false, and no click, when it
  /// is greyed.
  bool ClickButton(app::Command command);
  /// Picks `files` under `entry` in the next open dialog and clicks Add.
  void Add(FilterEntry entry, const std::vector<std::string>& files);
  /// Drops files on the window, as Explorer does.
  void Drop(const std::vector<std::string>& paths);

  /// The commands whose controls are usable, in the model's order, by the
  /// controls' names: "AddFiles Exit".
  std::string ShownCommands() const;
  /// The same, as the model has them.
  std::string ModelCommands() const;
  std::vector<std::string> ListEntries() const;
  std::vector<std::string> JournalLines() const;
  std::string Text(int control) const;

  TempDir dir;
  ScriptedDialogs dialogs;
  winui::WindowUiThread ui;
  std::unique_ptr<app::FormModel> model;
  std::unique_ptr<winui::MainWindow> window;
  bool destroyed = false;
};

}  // namespace eitool::test
