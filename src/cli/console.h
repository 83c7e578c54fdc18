#pragma once

#include <cstdio>
#include <string>
#include <vector>

// What the command line needs of the system around it: its arguments, and
// standard streams that carry the journal's UTF-8 as it stands. Each system
// implements it in its own file (console_posix.cpp, console_win32.cpp).
namespace eitool::cli {

/// The program's arguments in UTF-8, the program's name first. On Windows
/// they are read from the system's UTF-16 command line, as `argv` holds
/// them in the ANSI code page, which cannot spell every name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

/// Readies the standard streams: their bytes reach a pipe or a file exactly
/// as written (no line-ending translation), a console shows UTF-8 text, and
/// a reader that goes away shows as a failed write rather than ending the
/// process.
void PrepareStandardStreams();

/// True when `stream` is a terminal or console a person watches.
bool IsTerminal(std::FILE* stream);

}  // namespace eitool::cli
