#pragma once

#include <windows.h>

#include "app/form_model.h"

// The window's controls by their numbers (GetDlgItem), for the window itself
// and for whoever drives it without a person.
namespace eitool::winui {

enum ControlId : int {
  kToolBar = 100,
  kFileList = 101,
  kJournal = 102,
  kProcessGroup = 103,
  kCurrentMessage = 104,
  kExtracted = 105,
  kProgress = 106,
  kTotal = 107,
};

/// The command number of a tool bar button or push button: what WM_COMMAND
/// brings when it is clicked. Stop and SaveJournal are also their controls' ids.
constexpr int CommandId(app::Command command) { return 200 + static_cast<int>(command); }

/// Whether `id` is some command's number.
constexpr bool IsCommandId(int id) {
  return id >= 200 && id < 200 + static_cast<int>(app::kCommandCount);
}
/// The command whose number `id` is (IsCommandId(id) must hold).
constexpr app::Command CommandOf(int id) { return static_cast<app::Command>(id - 200); }

}  // namespace eitool::winui
