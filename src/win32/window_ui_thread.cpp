#include "win32/window_ui_thread.h"

#include <utility>

namespace eitool::winui {

void WindowUiThread::Announce() {
  if (window_ == nullptr || announced_) return;
  // A full message queue refuses the message; the next Post tries again.
  announced_ = PostMessageW(window_, kTasksPosted, 0, 0) != FALSE;
}

void WindowUiThread::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (gone_) return;
  tasks_.push_back(std::move(task));
  Announce();
}

void WindowUiThread::Attach(HWND window) {
  std::lock_guard lock(mutex_);
  if (gone_) return;
  window_ = window;
  if (!tasks_.empty()) Announce();
}

void WindowUiThread::Detach() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    gone_ = true;
    window_ = nullptr;
    dropped.swap(tasks_);
  }
  // Destroyed outside the lock: a task's captures may post on destruction.
}

void WindowUiThread::RunPosted() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      // A task may open a modal box whose own message loop must still see
      // the tasks posted meanwhile: the next Post announces itself again.
      announced_ = false;
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace eitool::winui
