/*
 * Finds printf conversions by trying to read one at each "%" in turn, part by part in the order
 * printf expects them. PrintfConversionSpans does the scan, and PrintfConversions cuts its spans
 * out as strings of their own.
 */
#include "core/formats/printf_conversions.h"

namespace eitool {

namespace {

// The blank, also a printf flag, is left out: with it, "50% off" would hold the conversion "% o".
constexpr std::string_view kFlags = "-+#0'";
constexpr std::string_view kConversions = "diouxXeEfFgGaAcspn";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t SkipDigits(std::string_view text, std::size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// A width or a precision: digits, or "*" (taken from an argument).
std::size_t SkipCount(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '*') return at + 1;
  return SkipDigits(text, at);
}

std::size_t SkipLength(std::string_view text, std::size_t at) {
  // The doubled letters come first: if "h" matched first in "%hhd", the second "h" would stand
  // where the conversion letter belongs.
  for (const std::string_view length : {"hh", "ll", "h", "l", "L", "q", "j", "z", "t"}) {
    if (text.substr(at).starts_with(length)) return at + length.size();
  }
  return at;
}

// The end of the conversion that starts with the "%" at `start`; `start`
// itself when none does.
std::size_t ConversionEnd(std::string_view text, std::size_t start) {
  std::size_t at = start + 1;
  if (at < text.size() && text[at] == '%') return at + 1;
  const std::size_t digits_end = SkipDigits(text, at);  // an argument's number: "%1$s"
  // Digits without a "$" are not consumed: in "%05d" they are read again below, "0" as a flag and
  // "5" as the width.
  if (digits_end > at && digits_end < text.size() && text[digits_end] == '$') at = digits_end + 1;
  while (at < text.size() && kFlags.find(text[at]) != std::string_view::npos) ++at;
  at = SkipCount(text, at);
  if (at < text.size() && text[at] == '.') at = SkipCount(text, at + 1);
  at = SkipLength(text, at);
  if (at < text.size() && kConversions.find(text[at]) != std::string_view::npos) return at + 1;
  return start;
}

}  // namespace

std::vector<PrintfSpan> PrintfConversionSpans(std::string_view text) {
  std::vector<PrintfSpan> spans;
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at)) {
    const std::size_t end = ConversionEnd(text, at);
    if (end == at) {
      // Stepping past the failed "%" keeps the search from finding it forever, yet a later one
      // still counts: "%5%d" yields "%d".
      ++at;
      continue;
    }
    spans.push_back({at, end - at});
    // The search resumes after the whole conversion, so the second "%" of "%%d" does not start a
    // "%d".
    at = end;
  }
  return spans;
}

std::vector<std::string> PrintfConversions(std::string_view text) {
  std::vector<std::string> conversions;
  for (const PrintfSpan& span : PrintfConversionSpans(text)) {
    conversions.emplace_back(text.substr(span.Start, span.Size));
  }
  return conversions;
}

}  // namespace eitool
