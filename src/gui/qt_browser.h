#pragma once

#include "app/browser.h"

namespace eitool::gui {

/// Opens pages through the desktop's own handler for local files.
class QtBrowser : public app::Browser {
 public:
  bool Open(const std::string& path) override;
};

}  // namespace eitool::gui
