// windows.h first: the other system headers build on it.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdlib>

#include "cli/console.h"
#include "core/platform/win32_support.h"

namespace eitool::cli {

namespace {

UINT g_console_output_code_page = 0;  // to restore on the way out; 0: untouched

void RestoreConsoleCodePage() {
  if (g_console_output_code_page != 0) SetConsoleOutputCP(g_console_output_code_page);
}

HANDLE HandleOf(std::FILE* stream) {
  const int descriptor = _fileno(stream);
  return descriptor < 0 ? INVALID_HANDLE_VALUE
                        : reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(win32::Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

void PrepareStandardStreams() {
  // The journal's lines end in "\n" on every system: no "\r" is added, and
  // what lands in a file or pipe is the same UTF-8 as elsewhere.
  (void)_setmode(_fileno(stdout), _O_BINARY);
  (void)_setmode(_fileno(stderr), _O_BINARY);
  if (IsTerminal(stdout) || IsTerminal(stderr)) {
    g_console_output_code_page = GetConsoleOutputCP();
    if (g_console_output_code_page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(RestoreConsoleCodePage);
    } else {
      g_console_output_code_page = 0;
    }
  }
  // The progress line is drawn with terminal sequences, which a console
  // follows once asked to.
  const HANDLE error = HandleOf(stderr);
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode)) {
    (void)SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

// The null device is a character device too, so _isatty() alone would take
// it for a console.
bool IsTerminal(std::FILE* stream) {
  DWORD mode = 0;
  return GetConsoleMode(HandleOf(stream), &mode) != 0;
}

}  // namespace eitool::cli
