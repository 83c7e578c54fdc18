/*
 * Checks a language code by peeling it from the right, variant, then territory, then language, and
 * stores an accepted one in a fixed, zero-terminated array.
 */
#include "core/formats/po_language.h"

#include <algorithm>

namespace eitool {

namespace {

// Plain ASCII ranges, so the result does not depend on the locale and bytes above 127 fail.
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllOf(std::string_view text, bool (*test)(char)) {
  return std::all_of(text.begin(), text.end(), test);
}

// "ru", "fil": two or three lower-case letters.
bool IsLanguagePart(std::string_view part) {
  return (part.size() == 2 || part.size() == 3) && AllOf(part, IsLower);
}

// "BR" or "419".
bool IsTerritoryPart(std::string_view part) {
  return (part.size() == 2 && AllOf(part, IsUpper)) || (part.size() == 3 && AllOf(part, IsDigit));
}

// "latin", "valencia": letters and digits.
bool IsVariantPart(std::string_view part) {
  // all_of is true for empty text, so without the size check "sr@" would pass.
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
    return IsLower(c) || IsUpper(c) || IsDigit(c);
  });
}

bool IsLanguageCode(std::string_view code) {
  std::string_view variant;
  // The variant goes first: in "ca_ES@valencia" the territory test must see "ES", not
  // "ES@valencia".
  if (const std::size_t at = code.find('@'); at != std::string_view::npos) {
    variant = code.substr(at + 1);
    code = code.substr(0, at);
    if (!IsVariantPart(variant)) return false;
  }
  if (const std::size_t underscore = code.find('_'); underscore != std::string_view::npos) {
    if (!IsTerritoryPart(code.substr(underscore + 1))) return false;
    code = code.substr(0, underscore);
  }
  return IsLanguagePart(code);
}

}  // namespace

std::optional<PoLanguage> PoLanguage::Parse(std::string_view code) {
  if (code.size() > kLongest || !IsLanguageCode(code)) return std::nullopt;
  PoLanguage language;
  language.code_.fill('\0');
  // At most 23 characters go into 24 places, so a zero remains to end the text Code() reads.
  std::copy(code.begin(), code.end(), language.code_.begin());
  return language;
}

}  // namespace eitool
