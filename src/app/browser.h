#pragma once

#include <string>

// The system's web browser behind one small interface: each view opens
// pages its own system's way, tests record what would be opened.
namespace eitool::app {

class Browser {
 public:
  virtual ~Browser() = default;
  /// Shows the page at `path` (a local file) in the system's browser; false
  /// when the browser could not be started.
  virtual bool Open(const std::string& path) = 0;
};

}  // namespace eitool::app
