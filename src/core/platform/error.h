#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace eitool {

/// The one error type of the core: its message is shown to the user as it stands.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

/// "Cannot open file <path>": an existing file could not be opened as asked.
Error CannotOpenFile(std::string_view path);
/// "Cannot create file <path>": an output file could not be created or replaced.
Error CannotCreateFile(std::string_view path);
/// "Stream read error": a read or copy ran past the end of a file.
Error StreamReadError();
/// "Stream read error: <path>", naming the file that could not be read.
Error StreamReadError(std::string_view path);
/// "Stream write error": the system refused to write (disk full, I/O error).
Error StreamWriteError();
/// "Stream write error: <the system's reason>", the reason being the text
/// the system gives for `error_number` (an errno value).
Error StreamWriteError(int error_number);
/// "Cannot create file <path>: <reason>", for causes the bare message would hide.
Error CannotCreateFile(std::string_view path, std::string_view reason);
/// "List index out of bounds (<index>)".
Error ListIndexOutOfBounds(long long index);

}  // namespace eitool
