#pragma once

#include <string>
#include <vector>

#include "app/dialogs.h"

// The parts of the Win32 dialogs that need no dialog on screen: the filter
// text the common dialogs take and the answer of a multi-select open dialog.
// What a folder typed into the folder chooser becomes is the window's rule
// (app/working_folder.h).
namespace eitool::winui {

/// A list of file types as the common dialogs take it: "Text files
/// (*.txt)\0*.txt\0...\0\0". Every entry keeps its number, which is what the
/// dialog reports back: an empty text shows the patterns, empty patterns
/// become "*".
std::wstring CommonDialogFilter(const std::vector<app::FileType>& types);

/// The files of an open dialog's buffer: either one full path, or a folder
/// followed by names, each ended by a 0 and the whole by a second 0. `size` is
/// the buffer's length in characters; nothing is read beyond it.
std::vector<std::wstring> PickedFiles(const wchar_t* buffer, std::size_t size);

}  // namespace eitool::winui
