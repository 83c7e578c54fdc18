#pragma once

#include <string>
#include <utility>
#include <vector>

// Starts a program as a script or a console would, through the system's own
// process calls (fork and exec, or CreateProcessW), with each standard
// stream set up as a test asks.
namespace eitool::test {

enum class StreamUse {
  kCaptured,    // read by the test (standard input: nothing to read)
  kClosed,      // none at all
  kNullDevice,  // the null device
  kFile,        // the file `path`, created or emptied (read from, for input)
  kReaderGone,  // a pipe whose reading end is closed before the program starts
};

struct StreamSetup {
  StreamSetup(StreamUse how = StreamUse::kCaptured,
              std::string file = {})  // NOLINT: implicit on purpose
      : use(how), path(std::move(file)) {}
  StreamUse use;
  std::string path;  // for kFile
};

struct ProgramRun {
  std::string program;
  std::vector<std::string> arguments;  // after the program's name
  std::string folder;                  // the current folder it starts in
  StreamSetup input{StreamUse::kNullDevice};
  StreamSetup output;
  StreamSetup error;
};

struct ProgramOutcome {
  int exit_code = -1;  // -1 when it could not start or ended by a signal
  std::string output;  // what it wrote to a captured output
  std::string error;   // what it wrote to a captured error stream
};

ProgramOutcome RunProgram(const ProgramRun& run);

}  // namespace eitool::test
