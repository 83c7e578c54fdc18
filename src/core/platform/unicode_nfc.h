#pragma once

#include <optional>
#include <string>
#include <string_view>

// Unicode text compared as a reader sees it: "й" typed as и plus a combining
// breve (what some keyboards and macOS file names give) is the same letter
// as the precomposed й. Tables and translations are brought to the composed
// form (NFC) before they are matched.
namespace eitool {

/// Whether text is valid UTF-8 and certainly in NFC already, by a quick
/// look at its bytes: every character below U+0300, or a Cyrillic letter
/// (U+0400 to U+04FF outside the combining marks U+0483 to U+0489). False
/// means only that the validation and the normaliser have to look.
bool IsPlainlyComposed(std::string_view utf8);

/// The NFC form of UTF-8 text; nothing when the text is not valid UTF-8.
/// Text that is plainly composed already (ASCII, Latin and Cyrillic letters
/// without combining marks, the bulk of every translation) is returned as
/// it is without a pass through the normaliser.
std::optional<std::string> NfcOf(std::string_view utf8);

}  // namespace eitool
