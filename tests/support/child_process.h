#pragma once

#include <functional>

namespace eitool::test {

/// False where a test cannot run part of itself in a copy of its own process:
/// Windows has no fork(). Tests that need one skip there and say so.
extern const bool kCanRunInChild;

/// Runs `body` in a forked copy of this process and returns its result (an
/// exit code: 0 for success), or -1 when the child died some other way (or
/// cannot be made: see kCanRunInChild). An exception escaping `body` counts
/// as 99. The child never returns into the test framework.
int RunInChild(const std::function<int()>& body);

/// The id of a process that has just ended (and been waited for).
long long IdOfAnEndedProcess();

}  // namespace eitool::test
