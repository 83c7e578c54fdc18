#include "core/platform/error.h"

#include <system_error>

#include "core/platform/utf8.h"

namespace eitool {

Error CannotOpenFile(std::string_view path) {
  return Error("Cannot open file " + QuotedForMessage(path));
}

Error CannotCreateFile(std::string_view path) {
  return Error("Cannot create file " + QuotedForMessage(path));
}

Error CannotCreateFile(std::string_view path, std::string_view reason) {
  return Error("Cannot create file " + QuotedForMessage(path) + ": " + std::string(reason));
}

Error StreamReadError() { return Error("Stream read error"); }

Error StreamReadError(std::string_view path) {
  return Error("Stream read error: " + QuotedForMessage(path));
}

Error StreamWriteError() { return Error("Stream write error"); }

// The generic category gives the system's own text for an errno value, and
// unlike strerror() it is safe while other threads report errors too.
Error StreamWriteError(int error_number) {
  return Error("Stream write error: " + std::generic_category().message(error_number));
}

Error ListIndexOutOfBounds(long long index) {
  return Error("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace eitool
