/*
 * Finds printf conversions with a small hand-written scanner. Each Skip function takes a position
 * and returns the one after its optional part, or the same position when that part is absent, so
 * ConversionEnd can chain them in the order the syntax fixes. PrintfConversions runs this at each
 * "%" it reaches, and the other public functions filter or count its result.
 */
#include "core/formats/text/printf_conversions.h"

#include <algorithm>
#include <optional>

namespace eitool {

namespace {

constexpr std::string_view kFlags = "-+0#'";
constexpr std::string_view kConversions = "diouxXeEfFgGaAcspn";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// An argument's number, "%2$s": taken only with its "$".
std::size_t SkipArgumentNumber(std::string_view text, std::size_t pos) {
  // Digits without a "$" are given back, because they may be a zero flag or a width: in "%05d" the
  // "0" is then read as a flag and the "5" as the width.
  const std::size_t digits_end = SkipDigits(text, pos);
  if (digits_end > pos && digits_end < text.size() && text[digits_end] == '$')
    return digits_end + 1;
  return pos;
}

// A width or precision: digits, or "*" (taken from the arguments).
std::size_t SkipCount(std::string_view text, std::size_t pos) {
  if (pos < text.size() && text[pos] == '*') return pos + 1;
  return SkipDigits(text, pos);
}

std::size_t SkipLength(std::string_view text, std::size_t pos) {
  // The two-letter lengths come first. If "h" were tried before "hh", "%hhd" would stop at its
  // second "h", which is no conversion letter, and be rejected.
  for (const std::string_view length : {"hh", "ll", "h", "l", "L", "q", "j", "z", "t"}) {
    if (text.substr(pos).starts_with(length)) return pos + length.size();
  }
  return pos;
}

// The end of the conversion whose "%" is at `percent`, or nothing.
std::optional<std::size_t> ConversionEnd(std::string_view text, std::size_t percent) {
  // For "%5.2f" at 0, the width ends at 2, the precision at 4, and the "f" gives the end 5.
  std::size_t pos = percent + 1;
  if (pos < text.size() && text[pos] == '%') return pos + 1;
  pos = SkipArgumentNumber(text, pos);
  while (pos < text.size() && kFlags.find(text[pos]) != std::string_view::npos) ++pos;
  pos = SkipCount(text, pos);
  // A "." with no digits after it is accepted as well, since SkipCount may take nothing.
  if (pos < text.size() && text[pos] == '.') pos = SkipCount(text, pos + 1);
  pos = SkipLength(text, pos);
  if (pos < text.size() && kConversions.find(text[pos]) != std::string_view::npos) return pos + 1;
  return std::nullopt;
}

}  // namespace

std::vector<PrintfConversion> PrintfConversions(std::string_view text) {
  std::vector<PrintfConversion> conversions;
  for (std::size_t pos = text.find('%'); pos != std::string_view::npos; pos = text.find('%', pos)) {
    const std::optional<std::size_t> end = ConversionEnd(text, pos);
    if (!end) {
      // Steps over this "%" alone, so a conversion starting inside the rejected text is still
      // found: "%5%d" yields "%d".
      ++pos;
      continue;
    }
    conversions.push_back({pos, std::string(text.substr(pos, *end - pos)), text[*end - 1]});
    // Resuming after the conversion keeps the second "%" of "%%" from starting another: "%%d" is
    // "%%" and a plain "d".
    pos = *end;
  }
  return conversions;
}

std::vector<std::string> PrintfConversionTexts(std::string_view text) {
  std::vector<std::string> texts;
  for (PrintfConversion& conversion : PrintfConversions(text))
    texts.push_back(std::move(conversion.text));
  return texts;
}

std::vector<std::string> PrintfArguments(std::string_view text) {
  std::vector<std::string> texts;
  for (PrintfConversion& conversion : PrintfConversions(text)) {
    if (conversion.conversion != '%') texts.push_back(std::move(conversion.text));
  }
  return texts;
}

bool IsPrintfFormat(std::string_view text) {
  const std::vector<PrintfConversion> conversions = PrintfConversions(text);
  std::size_t percents_in_conversions = 0;
  // "%%" accounts for two percent signs. "100%% of %d" gives 2 + 1, matching its three signs,
  // while "5% or %d" gives 1 against two and is no format.
  for (const PrintfConversion& c : conversions)
    percents_in_conversions += c.conversion == '%' ? 2 : 1;
  return !conversions.empty() &&
         percents_in_conversions ==
             static_cast<std::size_t>(std::count(text.begin(), text.end(), '%'));
}

}  // namespace eitool
