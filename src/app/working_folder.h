#pragma once

#include <functional>
#include <string>

// The working folder's rule, the same in every view: the folder chooser asks
// before creating a folder that does not exist, creates it with its parents,
// and says so when it cannot.
namespace eitool::app {

/// What the folder chooser does with the folder the user confirmed.
enum class FolderAnswer {
  kTake,  ///< the folder exists (or was just created): close with it
  kStay,  ///< keep the chooser open
};

/// The question asked before creating a missing folder.
std::string CreateFolderQuestion(const std::string& path);

/// `path` (UTF-8, absolute) as the working folder: an existing folder is
/// taken; an existing file is not; a missing folder is created with its
/// parents once `agree_to_create` (asked with CreateFolderQuestion) says yes,
/// or, when `create_missing` is false, taken as it is without a question.
/// A folder that cannot be created is reported through `report`, and the
/// chooser stays open.
FolderAnswer AcceptChosenFolder(
    const std::string& path,
    const std::function<bool(const std::string& question)>& agree_to_create,
    const std::function<void(const std::string& message)>& report, bool create_missing = true);

}  // namespace eitool::app
