#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The parts of the Win32 dialogs that need no dialog on screen: the filter
// text the common dialogs take, the answer of a multi-select open dialog, and
// what a folder typed into the folder chooser becomes.
namespace eitool::winui {

/// A "|"-separated filter ("Text files (*.txt)|*.txt|...") as the common
/// dialogs take it: "Text files (*.txt)\0*.txt\0...\0\0". Every entry keeps
/// its number, which is what the dialog reports back: an empty text shows
/// the patterns, empty patterns become "*"; a last text without patterns is
/// left out.
std::wstring CommonDialogFilter(std::string_view filter);

/// The files of an open dialog's buffer: either one full path, or a folder
/// followed by names, each ended by a 0 and the whole by a second 0. `size` is
/// the buffer's length in characters; nothing is read beyond it.
std::vector<std::wstring> PickedFiles(const wchar_t* buffer, std::size_t size);

/// What the folder chooser does with a folder that was typed.
enum class FolderAnswer {
  kTake,  ///< the folder exists (or was just created): close with it
  kStay,  ///< keep the chooser open
};

/// `path` (UTF-8, absolute) as the working folder: an existing folder is
/// taken; an existing file is not; a missing folder is created with its
/// parents once `agree_to_create` says yes. A folder that cannot be created
/// is reported through `report` and the chooser stays.
FolderAnswer AcceptTypedFolder(const std::string& path,
                               const std::function<bool(const std::string& path)>& agree_to_create,
                               const std::function<void(const std::string& message)>& report);

/// The question asked before creating a typed folder.
std::string CreateFolderQuestion(const std::string& path);

}  // namespace eitool::winui
