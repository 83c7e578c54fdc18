#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The printf conversions in a game's text ("%d", "%5.2f", "%%"): the game
// fills them in, so a translation must keep them, and their letters are
// not the translator's words.
namespace eitool {

/// Where one conversion lies in a text.
struct PrintfSpan {
  std::size_t Start = 0;
  std::size_t Size = 0;
};

/// The conversions of `text`, in order, each as written ("%d", "%-3s",
/// "%1$s", "%%"). Only what printf takes as a conversion counts: a "%"
/// followed by a blank ("50% off"), by another letter or by nothing is none.
std::vector<std::string> PrintfConversions(std::string_view text);

/// The same, as the places where they lie.
std::vector<PrintfSpan> PrintfConversionSpans(std::string_view text);

}  // namespace eitool
