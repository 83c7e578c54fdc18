#include "win32/win32_browser.h"

#include <windows.h>
#include <shellapi.h>

#include "win32/wide_text.h"

namespace eitool::winui {

void Win32Browser::Open(const std::string& path) {
  ShellExecuteW(nullptr, L"open", Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace eitool::winui
