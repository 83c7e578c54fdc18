#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/child_process.h"

namespace eitool::test {

long long IdOfAnEndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Linux names the running program here; the tests run nowhere else but
// Linux and Windows.
std::string ThisProgram() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

std::vector<std::string> ArgumentsOfThisProgram(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace eitool::test
