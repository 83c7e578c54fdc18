#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The printf conversions of a game text ("%d", "%5.2f", "%%"): the game
// fills them in at run time, so a translation must keep them, and their
// letters are not the translator's words. Counted conservatively, so that
// ordinary prose is never taken for one: "50% off" holds none (a blank flag
// is not accepted), nor does a "%" at the end.
namespace eitool {

/// One conversion as written in the text.
struct PrintfConversion {
  std::size_t offset = 0;  ///< where its "%" stands
  std::string text;        ///< "%-5d", "%1$s", "%%"
  char conversion = 0;     ///< the conversion letter ('d', 's', '%')
};

/// The conversions of `text` in their order: "%", an optional argument
/// number ("1$"), flags from "-+0#'", a width (digits or "*"), a precision
/// ("." and digits or "*"), a length (hh h l ll L q j z t), and one of
/// d i o u x X e E f F g G a A c s p n % ("%%" only as these two characters).
std::vector<PrintfConversion> PrintfConversions(std::string_view text);

/// The same conversions, each as written.
std::vector<std::string> PrintfConversionTexts(std::string_view text);

/// The conversions that take an argument ("%%" left out), each as written:
/// what a translation must keep, in order, for the game to fill it in.
std::vector<std::string> PrintfArguments(std::string_view text);

/// Whether every "%" of `text` starts one of its conversions and it holds
/// at least one: what a C format string is to gettext's checks.
bool IsPrintfFormat(std::string_view text);

}  // namespace eitool
