/*
 * Settles whether a confirmed path can become the working folder, creating directories only after
 * the caller's callback agrees.
 */
#include "app/working_folder.h"

#include <filesystem>
#include <system_error>

#include "core/platform/file_system.h"
#include "core/platform/native_path.h"

namespace eitool::app {

std::string CreateFolderQuestion(const std::string& path) {
  return "The folder \"" + path + "\" does not exist.\nCreate it?";
}

FolderAnswer AcceptChosenFolder(
    const std::string& path,
    const std::function<bool(const std::string& question)>& agree_to_create,
    const std::function<void(const std::string& message)>& report, bool create_missing) {
  if (path.empty()) return FolderAnswer::kStay;
  std::error_code error;
  const std::filesystem::path native = ToNativePath(path);
  // This overload does not throw: a path whose status cannot be read counts as missing.
  if (std::filesystem::exists(native, error)) {
    return system::IsFolder(path) ? FolderAnswer::kTake : FolderAnswer::kStay;
  }
  // Tested after existence, so an existing file is refused even with `create_missing` false.
  if (!create_missing) return FolderAnswer::kTake;
  if (!agree_to_create(CreateFolderQuestion(path))) return FolderAnswer::kStay;
  std::filesystem::create_directories(native, error);
  // The folder is looked up again, so a creation that set no error but left no folder is still
  // reported.
  if (error || !system::IsFolder(path)) {
    report("Cannot create the folder \"" + path +
           "\": " + (error ? system::ErrorText(error) : std::string("it is not a folder")));
    return FolderAnswer::kStay;
  }
  return FolderAnswer::kTake;
}

}  // namespace eitool::app
