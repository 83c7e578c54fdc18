#pragma once

#include <string>

#include "core/bitmap/bitmap.h"

// Bitmaps as PNG images, for pages that carry their pictures inside.
namespace eitool {

/// The bitmap as the bytes of a 24-bit PNG file.
std::string EncodePng(const Bitmap& bitmap);

/// The bytes as base64 (RFC 4648, with padding), for a data: URI.
std::string Base64(std::string_view bytes);

}  // namespace eitool
