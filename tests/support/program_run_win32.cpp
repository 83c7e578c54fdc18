#include <windows.h>

#include <thread>

#include "core/platform/win32_support.h"
#include "support/program_run.h"

namespace eitool::test {

namespace {

// One argument quoted so that the program's C runtime (and
// CommandLineToArgvW) reads it back as it was.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
    return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote is escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');  // before the closing quote
  return quoted + L"\"";
}

std::wstring WideOf(const std::string& text) { return win32::Wide(text).value_or(L"?"); }

HANDLE Inheritable(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

std::string ReadAll(HANDLE handle) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0)
    text.append(buffer, got);
  return text;
}

struct Stream {
  HANDLE child = nullptr;   // given to the program: nullptr when closed
  HANDLE reader = nullptr;  // the test's end of a captured stream
};

Stream SetUp(const StreamSetup& setup, bool is_input) {
  Stream stream;
  switch (setup.use) {
    case StreamUse::kClosed:
      break;
    case StreamUse::kNullDevice:
      stream.child = Inheritable(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
      break;
    case StreamUse::kFile:
      stream.child = Inheritable(
          CreateFileW(WideOf(setup.path).c_str(), is_input ? GENERIC_READ : GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      is_input ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      break;
    case StreamUse::kCaptured:
    case StreamUse::kReaderGone: {
      HANDLE read_end = nullptr;
      HANDLE write_end = nullptr;
      if (!CreatePipe(&read_end, &write_end, nullptr, 0)) break;
      if (is_input) {
        CloseHandle(write_end);  // nothing to read
        stream.child = Inheritable(read_end);
      } else {
        stream.child = Inheritable(write_end);
        if (setup.use == StreamUse::kReaderGone) {
          CloseHandle(read_end);
        } else {
          stream.reader = read_end;
        }
      }
      break;
    }
  }
  if (stream.child == INVALID_HANDLE_VALUE) stream.child = nullptr;
  return stream;
}

}  // namespace

ProgramOutcome RunProgram(const ProgramRun& run) {
  std::wstring command = Quoted(WideOf(run.program));
  for (const std::string& argument : run.arguments) command += L" " + Quoted(WideOf(argument));
  Stream streams[3] = {SetUp(run.input, true), SetUp(run.output, false), SetUp(run.error, false)};

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams[0].child;
  startup.hStdOutput = streams[1].child;
  startup.hStdError = streams[2].child;
  PROCESS_INFORMATION process{};
  const std::wstring folder = WideOf(run.folder);
  // Without a console of its own: given one, the program would find a closed
  // stream set to that console (as Wine does), and no stream closed at all.
  const bool started =
      CreateProcessW(WideOf(run.program).c_str(), command.data(), nullptr, nullptr, TRUE,
                     DETACHED_PROCESS, nullptr, run.folder.empty() ? nullptr : folder.c_str(),
                     &startup, &process);
  // The program holds its own copies now: the pipes end when it does.
  for (Stream& stream : streams) {
    if (stream.child != nullptr) CloseHandle(stream.child);
  }
  ProgramOutcome outcome;
  std::thread error_reader([&] {
    if (streams[2].reader != nullptr) outcome.error = ReadAll(streams[2].reader);
  });
  if (streams[1].reader != nullptr) outcome.output = ReadAll(streams[1].reader);
  error_reader.join();
  for (Stream& stream : streams) {
    if (stream.reader != nullptr) CloseHandle(stream.reader);
  }
  if (!started) return outcome;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = 0;
  if (GetExitCodeProcess(process.hProcess, &exit_code))
    outcome.exit_code = static_cast<int>(exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return outcome;
}

}  // namespace eitool::test
