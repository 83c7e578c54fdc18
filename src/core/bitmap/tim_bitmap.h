#pragma once

#include <string_view>

#include "core/bitmap/bitmap.h"
#include "core/bitmap/tim_codec.h"

// The editable bitmap a translator paints on in place of a TIM image, and the
// turning of the edited bitmap back into a TIM.
namespace eitool {

/// The TIM as an editable bitmap: 4-bit as a 4-bit paletted bitmap, 8-bit as
/// an 8-bit one, with the first palette of the CLUT (as many of its entries
/// as the bitmap holds) and the pixel indexes as they are; 16- and 24-bit as
/// 24-bit. Channels are widened from 5 to 8 bits as (c << 3) | (c >> 2); the
/// STP bit is not shown. A pixel using an entry beyond the CLUT fails with
/// an Error naming the image and the pixel.
Bitmap TimToBitmap(const TimImage& image, std::string_view name = {});

/// The original TIM with the translator's edits from `edited` (the bitmap
/// TimToBitmap made, edited and saved in any format): the same mode,
/// frame-buffer places, CLUT size and image size. What the translator did
/// not change comes back bit for bit, STP bits included, so an unedited
/// bitmap gives the original back.
///
/// - A paletted bitmap of the TIM's own depth whose palette holds a colour
///   the first palette lacks (a palette edit), or holds the first palette's
///   colours in their order, keeps its pixel indexes, and its palette
///   replaces the first palette entry by entry: an entry whose colour is the
///   original entry's keeps the original value; a changed one is narrowed
///   (c >> 3) and keeps the STP bit of the entry it replaces. Entries the
///   bitmap lacks and the other palettes stay as they were.
/// - Any other bitmap of a paletted TIM (one of another depth, or one whose
///   editor re-sorted the palette's colours) is mapped by colour to the first
///   palette: to the pixel's original entry when that shows the colour (so
///   entries of equal colour, 0x0000 and 0x8000, keep apart), else to the
///   lowest entry that does. A colour the palette lacks is an error.
/// - A 16-bit TIM keeps each pixel whose colour is unchanged; a changed one
///   is narrowed and keeps the STP bit of the pixel it replaces.
/// - Narrowing to 0x0000 stores 0x8000 instead, in a palette as in a 16-bit
///   image: the console would draw 0x0000 as transparent, and the translator
///   painted black.
/// - A 24-bit TIM takes every pixel as painted.
/// 16-bit bitmaps are compared with the TIM's colours at 5 bits a channel
/// (green of 5-6-5 by its top 5 bits), the precision they hold; all others
/// at 8 bits against the widened colours.
///
/// Fails with an Error naming `image_name` when the size differs from the
/// original's, an index lies beyond the CLUT, or a colour is not in the
/// palette (naming the first such pixel and its colour).
TimImage TimFromEditedBitmap(const TimImage& original, const Bitmap& edited,
                             std::string_view image_name);

}  // namespace eitool
