#include <windows.h>

#include <shellapi.h>

#include "core/platform/win32_support.h"
#include "support/child_process.h"

namespace eitool::test {

std::string ThisProgram() {
  std::wstring self(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  if (length == 0 || length >= self.size()) return {};
  self.resize(length);
  return win32::Utf8(self);
}

// This test program itself, asked to run no test, is a process that ends at once.
long long IdOfAnEndedProcess() {
  const std::optional<std::wstring> self = win32::Wide(ThisProgram());
  if (!self || self->empty()) return -1;
  std::wstring command = L"\"" + *self + L"\" --gtest_filter=-*";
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

// The C runtime's argv is in the ANSI code page, which cannot hold every
// path: the command line is read again as the UTF-16 the system keeps.
std::vector<std::string> ArgumentsOfThisProgram(int, char**) {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (words == nullptr) return arguments;
  for (int k = 1; k < count; ++k) arguments.push_back(win32::Utf8(words[k]));
  LocalFree(words);
  return arguments;
}

}  // namespace eitool::test
