#pragma once

#include "app/browser.h"

namespace eitool::winui {

/// Opens pages with the program the system gives .html files.
class Win32Browser : public app::Browser {
 public:
  bool Open(const std::string& path) override;
};

}  // namespace eitool::winui
