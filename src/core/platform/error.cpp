#include "core/platform/error.h"

namespace eitool {

Error CannotOpenFile(std::string_view path) {
  return Error("Cannot open file " + std::string(path));
}

Error CannotCreateFile(std::string_view path) {
  return Error("Cannot create file " + std::string(path));
}

Error StreamReadError() { return Error("Stream read error"); }

Error StreamWriteError() { return Error("Stream write error"); }

Error ListIndexOutOfBounds(long long index) {
  return Error("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace eitool
