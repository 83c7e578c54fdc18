#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

#include "app/ui_thread.h"

namespace eitool::winui {

/// The window's thread as the model sees it: tasks posted from any thread
/// wait in a queue, and a message to the window makes its thread run them,
/// in order. Before the window exists they wait; once it is gone they are
/// dropped, and so is every task posted later.
class WindowUiThread : public app::UiThread {
 public:
  /// The message that asks the window to run the queued tasks.
  static constexpr UINT kTasksPosted = WM_APP + 1;

  void Post(std::function<void()> task) override;

  /// Tasks now go to `window`; those already queued are announced to it.
  void Attach(HWND window);
  /// The window is going: queued tasks are dropped, later ones too.
  void Detach();
  /// Runs the queued tasks on the window's thread (on kTasksPosted).
  void RunPosted();

 private:
  void Announce();  // with mutex_ held

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  HWND window_ = nullptr;
  bool gone_ = false;
  // A kTasksPosted is on its way: no second one is needed. Bounds the
  // messages in the window's queue however fast a run reports.
  bool announced_ = false;
};

}  // namespace eitool::winui
