#pragma once

#include <string>
#include <string_view>

#include "app/form_model.h"

// The window's words, in UTF-8, beside its layout (form_layout.h): one set
// for every view, which turns them into its toolkit's strings. The questions
// and boxes the model itself shows are in form_model.cpp.
namespace eitool::app::texts {

inline constexpr std::string_view kCaption = "Extract\\Insert Tool";
inline constexpr std::string_view kProcessGroup = " Process ";
inline constexpr std::string_view kExtractedAtStart = "Extracted: 0";
inline constexpr std::string_view kSaveJournal = "Save results";
inline constexpr std::string_view kStop = "Stop";
inline constexpr std::string_view kFolderChooserTitle = "Select working folder";
inline constexpr std::string_view kCheckFolderTitle =
    "Select the working folder to check against (nothing is written)";
inline constexpr std::string_view kPreviewFolderTitle = "Select the folder for the preview page";
/// Shown by a view that could not even build its window.
inline constexpr std::string_view kWindowNotCreated = "The window could not be created.";

/// The key that gives a tool bar button's command from anywhere in the
/// window: Ctrl with a letter, or a function key.
struct Shortcut {
  char control_letter = 0;  ///< 'O' for Ctrl+O; 0 for none
  int function_key = 0;     ///< 5 for F5; 0 for none
};

/// Keys that the list and the journal keep for themselves (Delete, the
/// arrows, Ctrl+A/C/V/X/Z) are left to them.
constexpr Shortcut ShortcutOf(Command command) {
  switch (command) {
    case Command::kAddFiles:
      return {'O', 0};
    case Command::kSaveList:
      return {'S', 0};
    case Command::kRemoveSelected:
      return {'D', 0};
    case Command::kClearList:
      return {'N', 0};
    case Command::kProcess:
      return {0, 5};
    case Command::kCheck:
      return {0, 6};
    case Command::kPreview:
      return {0, 7};
    case Command::kExit:
      return {'Q', 0};
    case Command::kStop:
    case Command::kSaveJournal:
      break;
  }
  return {};
}

/// "Ctrl+O", "F5", or nothing: as both toolkits write keys.
inline std::string ShortcutText(Shortcut key) {
  if (key.control_letter != 0) return std::string("Ctrl+") + key.control_letter;
  if (key.function_key != 0) return "F" + std::to_string(key.function_key);
  return {};
}

/// What a tool bar button does, in words.
constexpr std::string_view CommandName(Command command) {
  switch (command) {
    case Command::kAddFiles:
      return "Add files";
    case Command::kSaveList:
      return "Save the list";
    case Command::kRemoveSelected:
      return "Remove the selected files";
    case Command::kClearList:
      return "Clear the list";
    case Command::kProcess:
      return "Process";
    case Command::kCheck:
      return "Check the project logs, writing nothing";
    case Command::kPreview:
      return "Preview every text entry in the game's font";
    case Command::kExit:
      return "Exit";
    case Command::kStop:
    case Command::kSaveJournal:
      break;
  }
  return {};
}

/// A tool bar button's tool tip: what it does and its key, "Add files (Ctrl+O)".
inline std::string ToolTip(Command command) {
  const std::string key = ShortcutText(ShortcutOf(command));
  std::string tip(CommandName(command));
  if (!key.empty()) tip += " (" + key + ")";
  return tip;
}

/// "Extracted: 3": the files a run has extracted so far.
inline std::string ExtractedCount(int files) { return "Extracted: " + std::to_string(files); }

}  // namespace eitool::app::texts
