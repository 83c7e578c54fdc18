#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Starter character tables, one a language, that a translator copies and
// changes: the game's own characters where the fixed mapping has always had
// them, and the language's letters in the codes that mapping gives the
// Russian capitals.
namespace eitool {

/// The languages there is a starter table for, in the order help texts list them.
std::span<const std::string_view> TableTemplateLanguages();

/// The starter table of `language` ("ru", "uk", ...) as a file's bytes
/// (UTF-8 with a byte-order mark, lines ended by CR LF, comments that
/// explain the syntax); nothing for a language without one.
std::optional<std::string> TableTemplate(std::string_view language);

}  // namespace eitool
