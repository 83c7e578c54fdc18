#pragma once

namespace eitool {

/// Gives every closed standard stream (input, output, error) the null
/// device. Called first thing in main(): a program started with a standard
/// stream closed would otherwise open its next file under that number, and
/// whatever it then prints as output or as an error would land inside that
/// file. Best effort: where the null device cannot be opened, nothing changes.
void ReopenClosedStandardStreams();

}  // namespace eitool
