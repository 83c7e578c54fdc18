#pragma once

#include <functional>

// Makes one operation of the file layer fail on purpose, so tests can prove
// that a failure at any step leaves no partial output behind. Always compiled
// in and inert until armed: the layer only bumps one counter per operation.
//
// The operations counted are those that change files: creating a temporary
// or a lock file, each write, each in-kernel copy, each link and each rename.
// Reads, and the clean-up done after a failure, are not counted.
namespace eitool::testing {

/// Restarts the count at zero and makes operation number `n` from now on
/// (1 for the next one) fail with `error_number` (an errno value) as if the
/// system had refused it. Only that one operation fails. `n` <= 0 disarms.
void FailNthFileOperation(int n, int error_number);

/// Restarts the count at zero and runs `action` just before operation number
/// `n` from now on, which then goes ahead. For what can happen between two
/// steps: another process writing the same files, or this one being killed
/// (an action in a forked child that ends it). The action must not throw
/// nor arm the seam again;
/// operations it causes itself are counted on. `n` <= 0 disarms.
void RunBeforeNthFileOperation(int n, std::function<void()> action);

/// How many operations were counted since the last FailNthFileOperation.
/// Run anything with FailNthFileOperation(0, 0) first to learn how many
/// steps it takes, then fail each of them in turn.
int FileOperationsSoFar();

}  // namespace eitool::testing
