#pragma once

#include <array>
#include <optional>
#include <string_view>

// The language a PO file's header names ("Language: ru"), which translation
// editors read to pick their spell checker, plural forms and memory.
namespace eitool {

/// A gettext language code: ISO 639 letters ("ru", "uk", "fil"), a
/// territory after "_" ("pt_BR", "es_419") and a variant after "@"
/// ("sr@latin"). Held in place rather than on the heap, so that the
/// extraction options it belongs to stay a plain value a run copies.
class PoLanguage {
 public:
  /// Russian: what the texts' Windows-1251 letters have always been taken for.
  constexpr PoLanguage() : code_{'r', 'u'} {}

  /// The language `code` names, or nothing when it is not a language code
  /// (an empty or over-long text, upper-case language letters, a blank).
  static std::optional<PoLanguage> Parse(std::string_view code);

  std::string_view Code() const { return code_.data(); }

 private:
  static constexpr std::size_t kLongest = 23;  // "ca_ES@valencia" and a margin
  std::array<char, kLongest + 1> code_{};
};

}  // namespace eitool
