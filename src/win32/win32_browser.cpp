#include "win32/win32_browser.h"

#include <windows.h>

#include <shellapi.h>

#include "win32/wide_text.h"

namespace eitool::winui {

bool Win32Browser::Open(const std::string& path) {
  // ShellExecute tells success by a value above 32.
  const HINSTANCE result =
      ShellExecuteW(nullptr, L"open", Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace eitool::winui
