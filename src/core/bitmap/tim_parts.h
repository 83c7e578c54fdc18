#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bitmap/tim_codec.h"

// What the TIM codec (tim_codec.cpp) and the editable bitmap (tim_bitmap.cpp)
// share: the checks of a TimImage and the words of their messages. Included
// by those two files only.
namespace eitool::tim {

bool IsPalettedTim(int bits);
/// Pixels in a row of `words` 16-bit words at `bits` per pixel.
std::int64_t PixelWidthOf(int bits, std::int64_t words);

/// "4 x 8"
std::string Pair(std::int64_t a, std::int64_t b);
/// "(4, 8)"
std::string Place(std::int64_t x, std::int64_t y);

/// Throws "TIM image <name> is not valid: <problem>" ("TIM image is not
/// valid: ..." without a name).
[[noreturn]] void FailInvalidTim(std::string_view name, const std::string& problem);
/// Fails as FailInvalidTim when the image's fields disagree. Guards every
/// function taking a TimImage, since callers may build or change one by hand.
void CheckTimImage(const TimImage& image, std::string_view name);

}  // namespace eitool::tim
