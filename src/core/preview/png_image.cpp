/*
 * Packs a bitmap's pixels into tightly set RGB rows, has stb_image_write encode them in memory,
 * and turns bytes into base64 text. No file is touched: the encoder hands its output to AppendTo,
 * which collects it in a string.
 */
#include "core/preview/png_image.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/platform/error.h"

// The well-kept single-header PNG writer, included as a system header.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace eitool {

namespace {

// The context is the std::string whose address EncodePng passes along with this callback.
void AppendTo(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

}  // namespace

std::string EncodePng(const Bitmap& bitmap) {
  // A side of 0 is raised to 1, so the encoder is not asked for an image without pixels.
  const int width = std::max(bitmap.Width(), 1);
  const int height = std::max(bitmap.Height(), 1);
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height) * 3);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Colour colour = bitmap.Pixel(x, y);
      // Red sits in the lowest byte of a colour, then green and blue; the bits above 24 are
      // dropped.
      rgb[at++] = static_cast<unsigned char>(colour & 0xFF);
      rgb[at++] = static_cast<unsigned char>(colour >> 8 & 0xFF);
      rgb[at++] = static_cast<unsigned char>(colour >> 16 & 0xFF);
    }
  }
  std::string png;
  if (stbi_write_png_to_func(AppendTo, &png, width, height, 3, rgb.data(), width * 3) == 0) {
    throw Error("Cannot encode a PNG image of " + std::to_string(width) + " x " +
                std::to_string(height) + " pixels");
  }
  return png;
}

std::string Base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Each group of three bytes, a partial one included, takes four characters: 4 bytes need 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to unsigned char keep a byte of 0x80 or more from spreading its sign over the
    // other bits.
    const std::uint32_t n = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16 |
                            std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8 |
                            std::uint32_t{static_cast<unsigned char>(bytes[i + 2])};
    out += kDigits[n >> 18];
    out += kDigits[n >> 12 & 63];
    out += kDigits[n >> 6 & 63];
    out += kDigits[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing bytes count as zero bits and padding fills the group: "M" gives "TQ==" and "Ma"
    // gives "TWE=".
    std::uint32_t n = std::uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    if (rest == 2) n |= std::uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8;
    out += kDigits[n >> 18];
    out += kDigits[n >> 12 & 63];
    out += rest == 2 ? kDigits[n >> 6 & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace eitool
