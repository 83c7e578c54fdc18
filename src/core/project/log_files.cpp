#include "core/project/log_files.h"

#include <vector>

#include "core/platform/case_lookup.h"
#include "core/platform/paths.h"
#include "core/project/project_log.h"

namespace eitool {

namespace {

// How many absolute paths of a log, and how many folders above the first,
// are tried to find the folder a moved log was written in.
constexpr std::size_t kSampledPaths = 64;
constexpr int kFoldersTried = 8;

std::string_view WithoutTrailingSeparators(std::string_view folder) {
  while (folder.size() > RootLength(folder) && IsPathSeparator(folder.back())) {
    folder.remove_suffix(1);
  }
  return folder;
}

// `path` relative to `folder` when it lies inside it (letter case aside).
std::optional<std::string> InsideFolder(std::string_view folder, std::string_view path) {
  folder = WithoutTrailingSeparators(folder);
  if (folder.empty() || path.size() <= folder.size() ||
      !SameNameIgnoringCase(path.substr(0, folder.size()), folder)) {
    return std::nullopt;
  }
  std::string_view rest = path.substr(folder.size());
  if (!IsPathSeparator(folder.back()) && !IsPathSeparator(rest.front())) return std::nullopt;
  while (!rest.empty() && IsPathSeparator(rest.front())) rest.remove_prefix(1);
  if (rest.empty()) return std::nullopt;
  return std::string(rest);
}

// The absolute output paths of a log that lie outside `folder`, the first
// kSampledPaths of them.
std::vector<std::string_view> PathsOutside(std::string_view folder,
                                           std::span<const std::string_view> lines) {
  std::vector<std::string_view> outside;
  for (const std::string_view line : lines) {
    if (TagOf(line) != LogTag::kNone || !IsAbsolutePath(line) || InsideFolder(folder, line))
      continue;
    outside.push_back(line);
    if (outside.size() == kSampledPaths) break;
  }
  return outside;
}

// The folder an extraction wrote the log in, when the log is no longer
// there and its own folder holds its files: of the folders above its first
// absolute path, the one under which the log's folder holds the most of
// them (a stray file of one name does not decide), the deepest on a tie.
std::optional<std::string> RecordedFolder(const std::string& folder,
                                          std::span<const std::string_view> lines) {
  if (folder.empty()) return std::nullopt;
  const std::vector<std::string_view> outside = PathsOutside(folder, lines);
  if (outside.empty()) return std::nullopt;
  std::optional<std::string> best;
  int best_held = 0;
  std::string_view candidate = FolderPart(outside.front());
  for (int tried = 0; tried < kFoldersTried && candidate.size() > RootLength(candidate); ++tried) {
    int held = 0;
    for (const std::string_view path : outside) {
      const std::optional<std::string> rest = InsideFolder(candidate, path);
      if (rest && FindExistingIgnoringCase(JoinPath(folder, *rest))) ++held;
    }
    if (held > best_held) {
      best = std::string(candidate);
      best_held = held;
    }
    candidate = FolderPart(candidate);
  }
  return best;
}

}  // namespace

LogFiles::LogFiles(const std::string& log_file, std::span<const std::string_view> lines,
                   std::string work_dir)
    : folder_(FolderPart(log_file)),
      work_dir_(std::move(work_dir)),
      moved_from_(RecordedFolder(folder_, lines)) {}

std::string LogFiles::Resolve(std::string_view listed) const {
  if (IsAbsolutePath(listed)) {
    if (moved_from_) {
      if (const std::optional<std::string> rest = InsideFolder(*moved_from_, listed)) {
        return JoinPath(folder_, *rest);
      }
    }
    return std::string(listed);
  }
  if (folder_.empty()) return ResolveAgainst(work_dir_, listed);
  std::string own = JoinPath(folder_, listed);
  if (work_dir_.empty() || FindExistingIgnoringCase(own)) return own;
  // A log written by hand may name files of the working folder, as it could
  // before logs named their files relative to their own folder.
  std::string in_work_dir = ResolveAgainst(work_dir_, listed);
  return FindExistingIgnoringCase(in_work_dir) ? in_work_dir : own;
}

std::string LogFiles::Listed(std::string_view log_folder, std::string_view path) {
  const std::optional<std::string> inside = InsideFolder(log_folder, path);
  // A name that would read as a tag, or lose its leading blanks to a
  // reader, stays whole.
  if (!inside || inside->front() == '#' || FirstWord(*inside).data() != inside->data()) {
    return std::string(path);
  }
  return *inside;
}

}  // namespace eitool
