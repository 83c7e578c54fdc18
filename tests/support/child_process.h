#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace eitool::test {

/// The body of a part of a test that must run in a second process: another
/// writer of the same files, a program started with its standard streams
/// closed. It runs in this very test program, started again (on every
/// system the same way: Windows has no fork()), and its result is that
/// process's exit code. Its arguments are UTF-8 text.
using ChildBody = int (*)(const std::vector<std::string>& arguments);

/// Makes a body startable by name. A test file defines one per body at
/// namespace scope, so every role is known before main() runs.
class ChildRole {
 public:
  ChildRole(std::string name, ChildBody body);
  ChildRole(const ChildRole&) = delete;
  ChildRole& operator=(const ChildRole&) = delete;

  /// Starts this test program again as this role with `arguments`, its
  /// standard streams set up as `streams` says (its program and arguments
  /// are filled in here), and waits for it. exit_code is -1 when it could
  /// not start or died some other way.
  ProgramOutcome Run(const std::vector<std::string>& arguments, ProgramRun streams = {}) const;

 private:
  std::string name_;
};

/// For main(): when this program was started as a role, runs that role and
/// returns its exit code (an escaping exception counts as 99, an unknown
/// role as 98); nothing when it was started to run tests.
std::optional<int> RunAsChildIfAsked(int argc, char** argv);

/// The id of a process that has just ended (and been waited for).
long long IdOfAnEndedProcess();

// Per system (child_process_posix.cpp, child_process_win32.cpp):

/// The path of this test program's own executable.
std::string ThisProgram();
/// This program's arguments after its name, as UTF-8 text.
std::vector<std::string> ArgumentsOfThisProgram(int argc, char** argv);

}  // namespace eitool::test
