#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "samplegen/sample_kit.h"

// One input of each fuzz target, shared by the libFuzzer entry points in
// fuzz/fuzz_*.cpp and by the regression test of the inputs they found
// (tests/core/crashers_test.cpp). Each function refuses nothing itself: it
// hands the bytes to the code under test, catches eitool::Error (the tool's
// expected refusal of a damaged file) and lets anything else through, so a
// crash, a sanitizer report or an unexpected exception ends the process or
// fails the test. Files are written only inside one scratch folder per
// process, emptied before each input.
namespace eitool::fuzz {

/// Thrown when a property that must hold for every input does not (a round
/// trip that changes the bytes, a file that was written but cannot be read).
/// Not an eitool::Error, so nothing catches it: the fuzzer reports it as a crash.
class PropertyBroken : public std::logic_error {
 public:
  explicit PropertyBroken(const std::string& what) : std::logic_error(what) {}
};

/// The scratch folder of this process: made under the system's temporary
/// folder (TMPDIR, else /tmp) on first use, removed when the process exits.
const std::string& ScratchFolder();

/// Removes everything inside the scratch folder and returns its path.
const std::string& EmptyScratchFolder();

/// DecodeBmp; a decoded bitmap is encoded and decoded again, and must keep
/// its size, pixel format and palette.
void BmpInput(std::string_view bytes);

/// DecodeTim; a decoded image must encode to the same bytes, and so must the
/// image rebuilt from its unedited bitmap (directly and through a BMP file).
/// TimReplacementWarnings with the input replacing a small valid TIM, and
/// the other way round.
void TimInput(std::string_view bytes);

/// The input as a package, extracted by the PAK row (TIM as BMP when the
/// last byte is odd). When that succeeds, the extracted files are replayed
/// as the package's section of a project log, and the rebuilt package is
/// extracted again: it must give the same files with the same bytes.
void PackageExtractInput(std::string_view bytes);

/// The input split into an offset table and a string block (a 2-byte
/// little-endian length, the offset table, then the block), exported by
/// the OFS row.
void TextExportInput(std::string_view bytes);

/// The input as an edited text file, encoded into a copy of a small text
/// table through a replayed project log.
void TextInsertInput(std::string_view bytes);

/// The input as a PO file, read by the one reader of edited text with the
/// table's size known (4 entries) and without it: when it has no error, it
/// gives exactly the table's entries. The input as an entry's text bytes
/// must come back through the PO text and through a written PO message.
void PoReaderInput(std::string_view bytes);

/// The input split into a metrics file and an atlas BMP (a 2-byte length,
/// the metrics, then the atlas), exported by the FNT row; a sheet that was
/// written must load, and is rebuilt into the font through a replayed log.
void FontExportInput(std::string_view bytes);

/// A glyph sheet rebuilt into a small valid font through a replayed log,
/// after ScanGlyphSheet. An input starting with "BM" is the sheet alone;
/// any other is split: a 2-byte length and the metrics, a 2-byte length and
/// the atlas, then the sheet.
void FontRebuildInput(std::string_view bytes);

/// The input as a project log, replayed where a package, a text table, a
/// font and edited files of each lie. Inputs naming a path outside the
/// scratch folder (one starting with "/" or holding "..") are skipped.
void LogReplayInput(std::string_view bytes);

/// The input as a measure.ini, parsed and found beside a text: every line
/// it did not understand is named by its number, and the rules of a table
/// it names are asked for the entries around each range's ends.
void MeasureSettingsInput(std::string_view bytes);

/// A small project measured by a check and drawn into the preview page:
/// the input split into a metrics file, an atlas and a measure.ini (each a
/// 2-byte length and the part; an empty font part takes the small font's),
/// then the edited text of a table of four entries. The sheet is the small
/// font's, unedited.
void MeasurePreviewInput(std::string_view bytes);

/// Line wrapping of arbitrary text in arbitrary widths: the input's first
/// bytes give the box (2 bytes), the lines it holds, the spacing (signed),
/// the break byte (0: none) and the advances of 16 classes of bytes; the
/// rest is the text. Without an error, the lines cover the text in order,
/// with only dropped spaces, a written break or a soft hyphen between them,
/// each within the box and no more than the box holds; an error names a
/// word wider than the box or a count of lines past it.
void LineWrapInput(std::string_view bytes);

/// The input as a character table file up to its first 0 byte, and the
/// stored bytes of a string after it. A table that reads decodes the
/// string; the text must be UTF-8 and, when it is in composed form, encode
/// again; for a table without warnings, into no more bytes than the string
/// had (the string itself is one way to encode the text). The bytes after
/// the 0 byte are first encoded as a text of their own.
void CharacterTableInput(std::string_view bytes);

/// The input as the result.log of a working folder into which a small text
/// table (game/MENU.OFS in that folder) is extracted. Its sections must come back as they were from
/// their own lines; when the extraction completes, the new result.log must hold the earlier
/// sections of every other source, in order, and then exactly one section of the table. Inputs
/// naming a path outside the scratch folder are skipped, as for LogReplayInput.
void LogMergeInput(std::string_view bytes);

/// The fixed files the targets write beside an input, for the corpus
/// generator: a font of 100 glyphs (some for the rebuild to pack), the glyph
/// sheet its export writes, a text table of four entries, a 4-bit TIM.
const samplekit::Font& SmallFont();
const std::string& SmallFontSheet();
const samplekit::TextTable& SmallTextTable();
const std::string& SmallTim();

/// True when LogReplayInput skips the bytes: some line could name a path
/// outside the scratch folder.
bool NamesPathOutside(std::string_view log);

}  // namespace eitool::fuzz
