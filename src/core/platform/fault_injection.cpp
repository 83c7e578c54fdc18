#include "core/platform/fault_injection.h"

#include <atomic>
#include <cerrno>
#include <utility>

#include "core/platform/file_system.h"

namespace eitool {

namespace {

std::atomic<int> g_operations{0};
std::atomic<int> g_fail_at{0};
std::atomic<int> g_error_number{0};
// Changed only while disarmed, so reading it at the armed step is safe.
std::function<void()> g_action;

void Arm(int n, int error_number, std::function<void()> action) {
  g_fail_at.store(0);  // no operation may fail while the count restarts
  g_operations.store(0);
  g_error_number.store(error_number);
  g_action = std::move(action);
  g_fail_at.store(n > 0 ? n : 0);
}

}  // namespace

namespace testing {

void FailNthFileOperation(int n, int error_number) { Arm(n, error_number, nullptr); }

void RunBeforeNthFileOperation(int n, std::function<void()> action) {
  Arm(n, 0, std::move(action));
}

int FileOperationsSoFar() { return g_operations.load(); }

}  // namespace testing

namespace system {

bool InjectedFailure() {
  const int number = g_operations.fetch_add(1, std::memory_order_relaxed) + 1;
  if (number != g_fail_at.load(std::memory_order_relaxed)) return false;
  if (g_action) {
    const int saved = errno;
    g_action();
    errno = saved;
    return false;
  }
  errno = g_error_number.load();
  return true;
}

}  // namespace system

}  // namespace eitool
