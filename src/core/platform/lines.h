#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/size_limits.h"

namespace eitool {

using Lines = std::vector<std::string>;

/// Splits text into lines: a line ends at CR LF, a lone CR or a lone LF; a
/// break at the very end adds no empty line; a 0 byte ends the text.
Lines SplitLines(std::string_view text);

/// The same lines as views into `text`, for readers that copy little of them.
std::vector<std::string_view> SplitLineViews(std::string_view text);

/// Joins lines into text, every line followed by CR LF, the last one too.
std::string JoinLines(const Lines& lines);

/// Loads a text file as lines (other readers allowed, no writer).
Lines LoadLines(const std::string& path);

/// The same, refusing a file larger than any of its kind (see ReadWholeFile).
Lines LoadLines(const std::string& path, const SizeLimit& limit);

/// Writes lines to a file atomically, replacing any file of that name.
void SaveLines(const std::string& path, const Lines& lines);

}  // namespace eitool
