#pragma once

#include <optional>
#include <string>
#include <string_view>

// Unicode text compared as a reader sees it: "й" typed as и plus a combining
// breve (what some keyboards and macOS file names give) is the same letter
// as the precomposed й. Tables and translations are brought to the composed
// form (NFC) before they are matched.
namespace eitool {

/// The NFC form of UTF-8 text; nothing when the text is not valid UTF-8.
/// Text that is plainly composed already (ASCII, Latin and Cyrillic letters
/// without combining marks, the bulk of every translation) is returned as
/// it is without a pass through the normaliser.
std::optional<std::string> NfcOf(std::string_view utf8);

}  // namespace eitool
