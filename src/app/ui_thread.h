#pragma once

#include <functional>

namespace eitool::app {

/// Hands work to the thread that owns the window. The run's worker thread
/// reports through it, so that the form only ever changes on its own thread.
class UiThread {
 public:
  virtual ~UiThread() = default;

  /// Queues `task` to run on the window's thread, after every task posted
  /// before it. Safe to call from any thread. Tasks still queued when the
  /// window is gone are dropped, never run.
  virtual void Post(std::function<void()> task) = 0;
};

}  // namespace eitool::app
