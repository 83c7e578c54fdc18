#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/bitmap/bitmap.h"
#include "core/platform/file_stream.h"

// Windows BMP files: our own reader and writer, so the core needs no image library.
namespace eitool {

/// Decodes the bytes of a BMP file: 1, 4 and 8 bits with a palette
/// (uncompressed, RLE4, RLE8), 16 bits (5-5-5, 5-6-5, other bit fields),
/// 24 and 32 bits; bottom-up or top-down; OS/2 1.x, version 3, 4 and 5
/// headers. 16- and 32-bit files with other bit fields become 24- and 32-bit
/// bitmaps. Pixels that an RLE stream skips are palette entry 0.
/// A damaged or unsupported file fails with an Error that names the problem:
/// "Bitmap image is not valid: ..." or, given a name (a path), "Bitmap image
/// <name> is not valid: ...". Sizes are checked against the file before any
/// pixel memory is taken.
Bitmap DecodeBmp(std::string_view bytes, std::string_view name = {});

/// True when the bytes begin as a BMP file does: "BM" and a header size
/// that DecodeBmp knows. Tells a bitmap given in place of another kind of
/// file from that file.
bool LooksLikeBmp(std::string_view bytes);

/// Encodes a bitmap as a BMP file in its own pixel format with its palette:
/// a 40-byte header, uncompressed rows bottom-up, bit-field masks for 5-6-5.
std::string EncodeBmp(const Bitmap& bitmap);

/// Writes the same bytes to `stream`, a block of rows at a time, without a
/// copy of the whole file in memory.
void WriteBmp(const Bitmap& bitmap, FileStream& stream);

/// The headers and palette of a BMP file of `height` rows with the width,
/// pixel format and palette of `like`: the start of a file written a band of
/// rows at a time, the bottom band first, each band's StoredRows as they are.
std::string EncodeBmpHead(const Bitmap& like, int height);

/// Loads a BMP file; fails with "Cannot open file <path>" or as DecodeBmp.
/// The header is read first: a file far larger than its header's pixels
/// need is refused before the rest is read. Uncompressed rows go from the
/// file straight into the bitmap, without the whole file in memory.
Bitmap LoadBmp(const std::string& path);

/// Fails as LoadBmp does on a file it cannot open, whose header is damaged
/// or does not agree with the file's size, without reading the pixels: for
/// a caller that may not need them, with its failures in their usual order.
void CheckBmpHeader(const std::string& path);

/// The bytes of the BMP file open in `file` (named `path` in messages), read
/// whole once its header agrees with its size as LoadBmp's does.
std::string ReadBmpBytes(FileStream& file, const std::string& path);

/// A BMP file whose rows are read as they are asked for, a block of about
/// 1 MiB of rows at a time: a caller that looks at a part of a large image
/// reads only that part, and one that goes from the bottom row up, as the
/// file stores them, finds each block still in the cache. A file whose rows
/// the bitmap does not keep as stored (compressed, top-down, other bit
/// fields) is read whole at once. Opening fails as LoadBmp does; a read
/// that fails later fails as a FileStream read does.
class BmpOnDemand {
 public:
  explicit BmpOnDemand(const std::string& path);

  /// The bitmap: its size, format and palette, and the rows asked for so
  /// far. Rows not yet asked for hold undefined bytes.
  const Bitmap& Image() const { return bitmap_; }
  /// Reads rows `top` to `bottom` (exclusive, clipped to the bitmap) where
  /// they have not been read yet.
  void Need(int top, int bottom);
  /// Rows `top` to `bottom` for a caller that looks at them once and keeps
  /// nothing: read into a window of this reader's, not into Image(), so
  /// memory holds one window of rows however large the file. Where Image()
  /// holds every row already (a file read whole), they are found there.
  /// The window is valid until the next call that asks for rows.
  RowWindow PassRows(int top, int bottom);
  /// The same for a caller that goes from the bottom row up, as the file
  /// stores them, asking for a few rows at a time: the window that holds
  /// them already if there is one, else a new one of about 1 MiB around
  /// them, reaching upward. A caller that jumps about would read the file
  /// many times over: once windows have read the file's rows twice, every
  /// row is read into Image() and found there.
  RowWindow RowsGoingUp(int top, int bottom);
  /// Hands the bitmap over, for a caller that has asked for every row.
  Bitmap TakeImage() { return std::move(bitmap_); }
  /// Closes the file, so that it may be replaced; rows not read by then may
  /// no longer be asked for.
  void Close() { file_.Close(); }

 private:
  FileStream file_;
  Bitmap bitmap_;
  std::uint64_t pixel_offset_ = 0;
  std::size_t rows_per_block_ = 1;
  std::vector<bool> block_read_;  // blocks counted from the bottom row up

  // Reads rows `top` to `bottom` (inside the bitmap) into the window.
  RowWindow ReadWindow(int top, int bottom);
  bool WholeInImage() const { return block_read_.empty() || whole_read_; }
  Bitmap window_;
  int window_top_ = 0;
  int window_bottom_ = 0;  // the window holds no rows while it equals window_top_
  std::uint64_t window_rows_read_ = 0;
  bool whole_read_ = false;
};

/// Saves a bitmap as a BMP file, atomically (the old file stays on failure).
void SaveBmp(const Bitmap& bitmap, const std::string& path);

}  // namespace eitool
