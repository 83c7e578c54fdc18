#pragma once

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
/// Shown by a view that could not even build its window.
inline constexpr std::string_view kWindowNotCreated = "The window could not be created.";

/// A tool bar button's tool tip. The Qt window has always shown none; the
/// Win32 one shows these.
constexpr std::string_view ToolTip(Command command) {
  switch (command) {
    case Command::AddFiles:
      return "Add files";
    case Command::SaveList:
      return "Save the list";
    case Command::RemoveSelected:
      return "Remove the selected files";
    case Command::ClearList:
      return "Clear the list";
    case Command::Process:
      return "Process";
    case Command::Check:
      return "Check the project logs, writing nothing";
    case Command::Preview:
      return "Preview every text entry in the game's font";
    case Command::Exit:
      return "Exit";
    case Command::Stop:
    case Command::SaveJournal:
      break;
  }
  return {};
}

}  // namespace eitool::app::texts
