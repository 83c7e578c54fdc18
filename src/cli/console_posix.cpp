#include <unistd.h>

#include <csignal>

#include "cli/console.h"

namespace eitool::cli {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void PrepareStandardStreams() {
  // A closed pipe ends a run as a failed write, not by a signal.
  std::signal(SIGPIPE, SIG_IGN);
}

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace eitool::cli
