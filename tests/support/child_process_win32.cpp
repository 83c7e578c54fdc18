#include <windows.h>

#include <string>

#include "support/child_process.h"

namespace eitool::test {

const bool kCanRunInChild = false;

int RunInChild(const std::function<int()>&) { return -1; }

// This test program itself, asked to run no test, is a process that ends at once.
long long IdOfAnEndedProcess() {
  wchar_t self[32768];
  const DWORD length = GetModuleFileNameW(nullptr, self, 32768);
  if (length == 0 || length >= 32768) return -1;
  std::wstring command = L"\"" + std::wstring(self, length) + L"\" --gtest_filter=-*";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                      nullptr, &startup, &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);  // the last hold on it: its id is free again
  return static_cast<long long>(process.dwProcessId);
}

}  // namespace eitool::test
