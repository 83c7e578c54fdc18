#pragma once

#include <string>
#include <vector>

#include "core/measure/project_measure.h"

// The preview: every entry of every text table drawn with the game's own
// atlas pixels, the source in the font as it is and the translation in the
// font as its rebuild makes it, in one self-contained HTML page.
namespace eitool {

/// The name of the page a preview writes.
inline constexpr std::string_view kPreviewFileName = "preview.html";

/// The page: no network, no other file; the atlases ride along as PNG
/// data, the entries as the text bytes the game draws.
std::string PreviewPage(const MeasuredProject& project);

/// Measures the project of the logs `logs` (resolved against `work_dir`)
/// and writes its page as `folder`/preview.html, which it returns; writes
/// nothing else.
std::string WritePreview(const std::string& work_dir, const std::vector<std::string>& logs,
                         const std::string& folder);

}  // namespace eitool
