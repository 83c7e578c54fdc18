#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Where the files a project log lists are. A log names the files inside its
// own folder relative to that folder, so a copied project folder (a second
// language started from the first, a backup) reads its own files. Game files
// ("#Source:" paths) lie outside the project and stay absolute.
namespace eitool {

class LogFiles {
 public:
  /// `log_file`: the log's path; `lines`: its lines; `work_dir`: the
  /// working folder, against which a relative path found nowhere else is
  /// read (as logs written by hand were before logs were portable).
  LogFiles(const std::string& log_file, std::span<const std::string_view> lines,
           std::string work_dir);

  /// The file an output line of the log names.
  std::string Resolve(std::string_view listed) const;

  /// A log written with absolute paths in another folder that its own folder
  /// now holds the files of (a copied project): that other folder. Its files
  /// are then read from the log's own folder, never from there.
  const std::optional<std::string>& MovedFrom() const { return moved_from_; }

  /// The output line to write for `path` into a log in `log_folder`:
  /// relative to it when the file is inside it, else the path itself.
  static std::string Listed(std::string_view log_folder, std::string_view path);

 private:
  std::string folder_;  ///< the log's own folder
  std::string work_dir_;
  std::optional<std::string> moved_from_;
};

}  // namespace eitool
