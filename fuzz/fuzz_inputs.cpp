/*
 * Checks decoders, exports, rebuilds, log handling and line wrapping against arbitrary bytes, one
 * entry function per kind of input. An entry function takes the bytes as one file or cuts them
 * into several, places what needs a disk in a scratch folder shared by the whole process, and runs
 * the real code on it. An Error from that code mostly counts as a proper refusal and ends the
 * check, while PropertyBroken reports a result that contradicts itself, such as a round trip that
 * changes data. The functions that work on disk empty the scratch folder first, so nothing stored
 * there lasts from one input to the next; fixed sample data is kept in memory instead.
 */
#include "fuzz/fuzz_inputs.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "core/bitmap/bmp_codec.h"
#include "core/bitmap/tim_bitmap.h"
#include "core/bitmap/tim_codec.h"
#include "core/formats/font/glyph_sheet.h"
#include "core/formats/format_table.h"
#include "core/formats/package/package.h"
#include "core/formats/text/character_table.h"
#include "core/formats/text/edited_text.h"
#include "core/formats/text/po_text.h"
#include "core/formats/text/po_writer.h"
#include "core/measure/line_wrap.h"
#include "core/measure/measure_settings.h"
#include "core/platform/byte_reader.h"
#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/native_path.h"
#include "core/platform/paths.h"
#include "core/platform/unicode_nfc.h"
#include "core/platform/utf8.h"
#include "core/preview/preview_page.h"
#include "core/project/project_log.h"
#include "core/run/observer.h"
#include "core/run/processing_run.h"
#include "core/run/replay.h"
#include "core/run/run_outputs.h"
#include "core/run/run_reporter.h"
#include "samplegen/sample_kit.h"

namespace eitool::fuzz {

namespace fs = std::filesystem;

namespace {

// ---- The scratch folder ----------------------------------------------------------

class Scratch {
 public:
  // A folder of its own: created, not merely named, so that no other
  // process can have made it first.
  Scratch() {
    std::random_device random;
    // The loop stops as soon as path_ is set; after 100 failed tries it is still empty and the
    // constructor throws.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path candidate =
          fs::temp_directory_path() / ("eitool-fuzz-" + std::to_string(random()));
      std::error_code error;
      // create_directory returns false for a folder that already exists as well as on an error, so
      // a taken name leads to another random one instead of a shared folder.
      if (fs::create_directory(candidate, error)) path_ = FromNativePath(candidate);
    }
    if (path_.empty()) throw std::runtime_error("no scratch folder could be made");
  }
  ~Scratch() {
    std::error_code ignored;
    // The error_code form reports a failed removal instead of throwing it, since an exception
    // leaving a destructor would end the process.
    fs::remove_all(path_, ignored);
  }
  // A copy would hold the same path, and the first of the two to be destroyed would delete the
  // folder under the other.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// 16 << 20 is 16,777,216 bytes; BmpInput compares it with stride times height, the size of the
// pixels in memory.
constexpr std::size_t kLargestRoundTrip = std::size_t{16} << 20;

// ---- Files and runs ------------------------------------------------------------------

class QuietObserver : public RunObserver {};

std::string Bytes(std::string_view view) { return std::string(view); }

// Writes a file inside the scratch folder, making its folders.
void Put(const std::string& path, std::string_view bytes) {
  fs::create_directories(fs::path(path).parent_path());
  samplekit::WriteFile(path, Bytes(bytes));
}

// The little-endian 16-bit length at the front of `bytes`, and the part it
// measures (cut to what is there); `bytes` keeps what follows.
std::string_view TakeSized(std::string_view& bytes) {
  // Too short to hold a length: what is left is dropped, so this part and any taken after it are
  // empty.
  if (bytes.size() < 2) {
    bytes = {};
    return {};
  }
  // The low byte comes first: 34 12 gives 0x1234, or 4,660. The casts keep bytes from 0x80 up from
  // turning negative. A length beyond the input is cut below: 05 00 followed by "ab" gives the
  // part "ab" and leaves nothing.
  const std::size_t length =
      static_cast<unsigned char>(bytes[0]) | std::size_t{static_cast<unsigned char>(bytes[1])} << 8;
  bytes.remove_prefix(2);
  const std::string_view part = bytes.substr(0, std::min(length, bytes.size()));
  bytes.remove_prefix(part.size());
  return part;
}

// Runs one row's extractor as a run does; false when it refused the file.
bool Extract(const FormatRow& row, const std::string& work, const std::string& path,
             ExtractOptions options, Lines& written) {
  fs::create_directories(work);
  QuietObserver observer;
  RunReporter reporter(observer);
  RunOutputs outputs(work);
  // The extractor is called directly, without RunProcess around it, so the outputs have to be put
  // into the writing pass here.
  outputs.StartPass(RunOutputs::Pass::kWrite, reporter);
  outputs.GuardReplacements(false);
  ExtractContext context{reporter, work, options, written, outputs};
  try {
    row.Extract(context, path);
  } catch (const Error&) {
    // Only an Error is a refusal; any other exception passes through to the caller and is not
    // mistaken for one.
    return false;
  }
  return true;
}

// Replays one project log as the front ends do; false when the run refused it.
bool Replay(const std::string& work, const std::string& log_path) {
  // The folder is made here because the run is handed it as its working folder. As in Extract,
  // only an Error turns into false.
  fs::create_directories(work);
  QuietObserver observer;
  RunReporter reporter(observer);
  RunRequest request;
  request.files = {log_path};
  request.mode = RunMode::ReplayLogs();
  request.work_dir = work;
  try {
    RunProcess(reporter, request);
  } catch (const Error&) {
    return false;
  }
  return true;
}

// Writes a project log of the given lines and replays it.
bool ReplayLines(const std::string& work, const std::string& log_path, const Lines& lines) {
  Put(log_path, JoinLines(lines));
  return Replay(work, log_path);
}

const FormatRow& Row(std::string_view log_name) {
  const FormatRow* row = FormatByLogName(log_name);
  // A name without a format is a mistake in the calling code, not in the input, so it must not
  // look like a refused file.
  if (row == nullptr) throw std::logic_error("no format " + std::string(log_name));
  return *row;
}

// Checks the rules bands keep: they run from top to bottom without overlap, hold at least one row
// and one column, and leave out column 0 of the sheet. Bottom is exclusive and Right inclusive, so
// in a sheet 34 pixels wide Right is at most 33.
void CheckBandsOf(const Bitmap& sheet, const std::vector<GlyphBand>& bands, std::int32_t count) {
  // The sign is tested first, because a negative count cast to std::size_t becomes a huge number.
  if (count < 0 || static_cast<std::size_t>(count) != bands.size()) {
    throw PropertyBroken("ScanGlyphSheet returned a count other than its bands'");
  }
  std::int32_t below = 0;
  for (const GlyphBand& band : bands) {
    const bool inside = band.Top >= below && band.Top < band.Bottom &&
                        band.Bottom <= sheet.Height() && band.Left >= 1 &&
                        band.Left <= band.Right && band.Right < sheet.Width() &&
                        band.StartRow == band.Top && band.Reserved == 0;
    if (!inside) {
      throw PropertyBroken("a glyph band lies outside the sheet or overlaps the one above: " +
                           std::to_string(band.Left) + "," + std::to_string(band.Top) + " to " +
                           std::to_string(band.Right) + "," + std::to_string(band.Bottom));
    }
    // As Bottom is exclusive, the next band may start on this very row.
    below = band.Bottom;
  }
}

// The files an extraction wrote, by the name it logged, with their bytes.
std::map<std::string, std::string> WrittenFiles(const Lines& written) {
  std::map<std::string, std::string> files;
  for (const std::string& path : written) {
    // The key leaves out the folder, so that extractions into two different work folders can be
    // compared.
    files[std::string(FileNamePart(path))] = ReadWholeFile(path);
  }
  return files;
}

// Compares byte for byte; `how` completes the sentence of the message.
void ExpectSameTim(const std::string& rebuilt, std::string_view original, const char* how) {
  if (rebuilt != original) {
    throw PropertyBroken(std::string("an unedited TIM ") + how + " gives other bytes back");
  }
}

// Every image entry has a file of its own, in directory order, holding the
// entry's bytes (unless TIM images become BMPs).
void CheckExtractedImages(std::string_view package, const Lines& written, ExtractOptions options) {
  std::set<std::string> files;
  for (const std::string& path : written) {
    // Logged paths that lead to the same existing file fall together into one element, which makes
    // the set smaller than the list. A path that is not found keeps an element of its own.
    files.insert(FindExistingIgnoringCase(path).value_or("(missing) " + path));
  }
  if (files.size() != written.size()) {
    throw PropertyBroken("two images of a package were extracted into one file");
  }
  // Images turned into BMPs no longer hold the entry's bytes, so for them only the check for
  // separate files applies.
  if (options.Variant == &kTimAsBmp) return;
  const ByteReader reader(package);
  // The 32-bit number after the first entry's name serves as the length of the directory in bytes,
  // and dividing it by the size of an entry gives the count. This relies on the extraction having
  // accepted the package before.
  const std::size_t count = reader.U32At(PackageEntry::kNameSize) / PackageEntry::kSize;
  // `k` runs over all entries, `image` only over those that are images, so that written[image]
  // stays in step with the directory when other entries lie between.
  std::size_t image = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const PackageEntry entry =
        PackageEntry::Parse(reader.BytesAt(k * PackageEntry::kSize, PackageEntry::kSize));
    if (!IsImageEntry(entry)) continue;
    // The bound is tested first, so a list that is too short is reported rather than read past its
    // end.
    if (image >= written.size() ||
        ReadWholeFile(written[image]) != reader.BytesAt(entry.Offset, entry.Size)) {
      throw PropertyBroken("image entry " + std::to_string(k) + " was not extracted as it is");
    }
    ++image;
  }
  // The loop finds missing and changed files; this finds files that belong to no entry.
  if (image != written.size()) throw PropertyBroken("more files were extracted than images");
}

}  // namespace

const std::string& ScratchFolder() {
  // Made on the first call and kept for the life of the process; its destructor removes the folder
  // at a normal exit.
  static const Scratch scratch;
  return scratch.Path();
}

const std::string& EmptyScratchFolder() {
  const std::string& folder = ScratchFolder();
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    // Removes what the folder holds but not the folder itself, so the path from ScratchFolder
    // stays valid. Files an earlier input left, such as an old result.log, could otherwise change
    // the outcome of the next.
    fs::remove_all(entry.path());
  }
  return folder;
}

// ---- Fixed game files ----------------------------------------------------------------

// A small font whose glyphs reach past the first new code (66), so that a
// rebuild packs new glyphs.
const samplekit::Font& SmallFont() {
  // 100 glyphs of 4 x 6 pixels, 20 to a row, in an 8-bit atlas, which makes five rows of glyphs.
  static const samplekit::Font font = samplekit::MakeFont(100, 4, 6, 8, 20);
  return font;
}

const samplekit::TextTable& SmallTextTable() {
  // The third text is made of bytes above 0x7F, so that more than plain ASCII passes through the
  // text code.
  static const samplekit::TextTable table =
      samplekit::MakeTextTable({"New Game", "Continue", "\xD0\xE5\xE6\xE8\xEC", "Quit"});
  return table;
}

const std::string& SmallTim() {
  static const std::string tim = samplekit::MakeTim(4, 8, 4, 1);
  return tim;
}

// The glyph sheet that an export of SmallFont writes, made once per process
// in a folder of its own inside the scratch folder.
const std::string& SmallFontSheet() {
  static const std::string sheet = [] {
    // A folder of its own keeps the font's atlas and the exported sheet apart, as both are named
    // FONT.bmp; the sheet goes to the work folder inside it.
    const std::string folder = ScratchFolder() + "/sheet-of-small-font";
    Put(folder + "/FONT.TAB", SmallFont().metrics);
    Put(folder + "/FONT.bmp", SmallFont().atlas);
    Lines written;
    if (!Extract(Row("FNT"), folder + "/work", folder + "/FONT.TAB", {}, written)) {
      throw std::logic_error("the small font does not export");
    }
    // The sheet has to be read into memory before its folder goes; from then on callers need only
    // the string.
    std::string bytes = ReadWholeFile(folder + "/work/FONT.bmp");
    fs::remove_all(folder);
    return bytes;
  }();
  return sheet;
}

// ---- The targets ---------------------------------------------------------------------

void BmpInput(std::string_view bytes) {
  Bitmap bitmap;
  try {
    // Only this first decoding may refuse. The bitmap is declared outside the try so that errors
    // of the later steps are not swallowed here.
    bitmap = DecodeBmp(bytes);
  } catch (const Error&) {
    return;
  }
  // A few bytes of RLE data may describe a bitmap of 256 MiB, which the
  // codec allows; its round trip takes the path of a small one, and seconds
  // under the sanitizers, so only bitmaps up to 16 MiB make it.
  if (bitmap.Stride() * static_cast<std::size_t>(bitmap.Height()) > kLargestRoundTrip) return;
  // Used twice: it is decoded again below, and it is the measure for the second encoding, which
  // must match it byte for byte.
  const std::string encoded = EncodeBmp(bitmap);
  Bitmap again;
  try {
    again = DecodeBmp(encoded);
  } catch (const Error& error) {
    // A refusal is a failure here, since the bytes come from the encoder and not from the input.
    throw PropertyBroken(std::string("a decoded BMP, encoded again, does not decode: ") +
                         error.what());
  }
  // Size, format and palette are compared first, so that a difference in them gets its own message
  // instead of being reported as changed pixels.
  if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height() ||
      again.Format() != bitmap.Format() || again.Palette() != bitmap.Palette()) {
    throw PropertyBroken("a decoded BMP, encoded and decoded again, changed its size or format");
  }
  // The pixels, compared at once: a few bytes of RLE data make millions of rows.
  if (EncodeBmp(again) != encoded) {
    throw PropertyBroken("a decoded BMP, encoded and decoded again, changed its pixels");
  }
}

void TimInput(std::string_view bytes) {
  // Warnings never fail, whatever either side holds.
  (void)TimReplacementWarnings("FUZZ.TIM", SmallTim(), bytes);
  (void)TimReplacementWarnings("FUZZ.TIM", bytes, SmallTim());

  TimImage image;
  try {
    image = DecodeTim(bytes, "FUZZ.TIM");
  } catch (const Error&) {
    // IsWellFormedTim and DecodeTim must agree in both directions: what one refuses the other must
    // refuse, and what one takes the other must read.
    if (IsWellFormedTim(bytes))
      throw PropertyBroken("IsWellFormedTim takes what DecodeTim refuses");
    return;
  }
  if (!IsWellFormedTim(bytes)) throw PropertyBroken("IsWellFormedTim refuses what DecodeTim reads");
  ExpectSameTim(EncodeTim(image), bytes, "decoded and encoded");

  Bitmap bitmap;
  try {
    bitmap = TimToBitmap(image, "FUZZ.TIM");
  } catch (const Error&) {
    return;  // an index beyond the CLUT, or too many pixels to edit
  }
  try {
    // The bitmap goes back directly and then by way of a BMP, so a loss can be placed either in
    // the TIM conversion or in the BMP codec.
    ExpectSameTim(EncodeTim(TimFromEditedBitmap(image, bitmap, "FUZZ.TIM")), bytes,
                  "made from its own bitmap");
    ExpectSameTim(EncodeTim(TimFromEditedBitmap(image, DecodeBmp(EncodeBmp(bitmap)), "FUZZ.TIM")),
                  bytes, "made from its own bitmap saved as a BMP");
  } catch (const Error& error) {
    throw PropertyBroken(std::string("an unedited TIM bitmap is refused: ") + error.what());
  }
}

void PackageExtractInput(std::string_view bytes) {
  const std::string& dir = EmptyScratchFolder();
  const std::string package = dir + "/GAME.MTD";
  Put(package, bytes);
  ExtractOptions options;
  // The lowest bit of the last byte chooses the variant: an input ending in 0x41 extracts TIMs as
  // BMPs, one ending in 0x40 as they are. The test for empty input comes first because back()
  // needs at least one byte.
  if (!bytes.empty() && (static_cast<unsigned char>(bytes.back()) & 1) != 0)
    options.Variant = &kTimAsBmp;

  Lines written;
  // The checks below need a complete extraction: CheckExtractedImages reads the directory on the
  // strength of it, and the rebuild names the written files.
  if (!Extract(Row("PAK"), dir + "/work", package, options, written)) return;
  CheckExtractedImages(bytes, written, options);

  // The unedited files, put back: the package's section of a project log,
  // followed by another section as in the log of a run of several packages,
  // so that a package without images is rebuilt too.
  Lines log = {"#Format: PAK", "#Source: " + package};
  // The files follow the source line in the order the extraction logged them, which
  // CheckExtractedImages has tied to the directory unless TIMs became BMPs.
  log.insert(log.end(), written.begin(), written.end());
  log.push_back("#Format: PAK");
  if (!ReplayLines(dir + "/out", dir + "/rebuild.log", log)) return;

  // The rebuilt package holds the same images.
  Lines again;
  // The same options as the first time, so that both extractions write the same kind of files and
  // can be compared.
  if (!Extract(Row("PAK"), dir + "/work2", dir + "/out/GAME.MTD", options, again)) {
    throw PropertyBroken("a package rebuilt from its own unedited images cannot be extracted");
  }
  // Compares the names as well as the bytes, so an image that comes back under another name is
  // caught too.
  if (WrittenFiles(again) != WrittenFiles(written)) {
    throw PropertyBroken("a package rebuilt from its own unedited images gives other images");
  }
}

void TextExportInput(std::string_view bytes) {
  const std::string& dir = EmptyScratchFolder();
  // The input is a 16-bit length, the offset table of that length, and then the string block.
  // TakeSized moves `bytes` forward, so it must run before the rest is stored as the block.
  const std::string_view offsets = TakeSized(bytes);
  Put(dir + "/MENU.OFS", offsets);
  Put(dir + "/MENU.bin", bytes);
  Lines written;
  // The result is left unused, as both a refusal and an export are fine; what must not happen is
  // any other exception or a crash.
  Extract(Row("OFS"), dir + "/work", dir + "/MENU.OFS", {}, written);
}

void PoReaderInput(std::string_view bytes) {
  // The input is read twice: once for a table known to have four entries, once with no count to
  // hold it to.
  for (const std::optional<std::size_t> entries :
       {std::optional<std::size_t>(4), std::optional<std::size_t>()}) {
    try {
      const EditedText text = ParseEditedText(bytes, "MENU.po", {.entries = entries});
      // Missing entries are allowed when the reader reports errors; only a reading without errors
      // has to give exactly four.
      if (entries && text.errors.empty() && text.entries.size() != *entries) {
        throw PropertyBroken("a PO read without an error lacks entries of the table");
      }
    } catch (const Error&) {
      // A PO that breaks the syntax is refused.
    }
  }
  std::vector<MissingCharacter> missing;
  // Holds for every input, since any byte must have a form in PO text. The left side of || runs
  // first, so `missing` is filled before it is tested.
  if (PoTextToTextBytes(TextBytesToPoText(bytes), missing) != bytes || !missing.empty()) {
    throw PropertyBroken("text bytes do not come back through the PO text");
  }
  std::string po;
  AppendPoHeader(po, "MENU.OFS", "eitool");
  AppendPoMessage(po, "MENU.OFS", 0, "00000000", bytes);
  // Stands outside a try on purpose of the check: the message was written by the code itself, so
  // an Error here is no refusal and goes on to the caller.
  const EditedText back = ParseEditedText(po, "MENU.po", {.entries = 1});
  if (!back.errors.empty() || back.entries.size() != 1 || back.entries[0].text != bytes) {
    throw PropertyBroken("text bytes do not come back through a written PO message");
  }
}

void TextInsertInput(std::string_view bytes) {
  const std::string& dir = EmptyScratchFolder();
  Put(dir + "/MENU.OFS", SmallTextTable().offsets);
  Put(dir + "/MENU.bin", SmallTextTable().block);
  Put(dir + "/edited.txt", bytes);
  // The input plays the edited text for a table that is always intact, so a refusal concerns the
  // edit and ends the check.
  if (!ReplayLines(dir + "/out", dir + "/insert.log",
                   {"#Format: OFS", "#Source: " + dir + "/MENU.OFS", dir + "/edited.txt"})) {
    return;
  }
  // What the insertion wrote is a table the export reads.
  Lines written;
  if (!Extract(Row("OFS"), dir + "/check", dir + "/out/MENU.OFS", {}, written)) {
    throw PropertyBroken("a text table written by an insertion cannot be exported");
  }
}

void FontExportInput(std::string_view bytes) {
  const std::string& dir = EmptyScratchFolder();
  // Laid out like the input of TextExportInput: a 16-bit length, the metrics of that length, and
  // the atlas as the rest.
  const std::string_view metrics = TakeSized(bytes);
  Put(dir + "/FONT.TAB", metrics);
  Put(dir + "/FONT.bmp", bytes);
  Lines written;
  if (!Extract(Row("FNT"), dir + "/work", dir + "/FONT.TAB", {}, written)) return;
  try {
    (void)LoadBmp(dir + "/work/FONT.bmp");
  } catch (const Error& error) {
    throw PropertyBroken(std::string("an exported glyph sheet cannot be read: ") + error.what());
  }
  // The unedited sheet goes into a rebuild. Its result is not checked, because the rebuild may
  // refuse a font that could be exported.
  ReplayLines(dir + "/out", dir + "/rebuild.log",
              {"#Format: FNT", "#Source: " + dir + "/FONT.TAB", dir + "/work/FONT.bmp"});
}

void FontRebuildInput(std::string_view bytes) {
  const std::string& dir = EmptyScratchFolder();
  std::string_view sheet = bytes;
  // An input that starts like a BMP is the sheet for the small font; any other holds metrics and
  // atlas, each after its length, and then the sheet. Metrics of 19,778 bytes cannot be given in
  // the second form, as their length 0x4D42 is stored as the letters "BM".
  if (bytes.starts_with("BM")) {
    Put(dir + "/FONT.TAB", SmallFont().metrics);
    Put(dir + "/FONT.bmp", SmallFont().atlas);
  } else {
    // The order of these two calls sets the layout, since each takes its part off the front of
    // `sheet`; what remains is the glyph sheet.
    Put(dir + "/FONT.TAB", TakeSized(sheet));
    Put(dir + "/FONT.bmp", TakeSized(sheet));
  }
  Put(dir + "/sheet/FONT.bmp", sheet);
  try {
    const Bitmap bitmap = DecodeBmp(sheet);
    std::vector<GlyphBand> bands;
    // ScanGlyphSheet fills `bands` while the arguments are worked out; CheckBandsOf takes them by
    // reference and so sees the filled list.
    CheckBandsOf(bitmap, bands, ScanGlyphSheet(bitmap, bands));
  } catch (const Error&) {
    // The rebuild below meets the same refusal.
  }
  ReplayLines(dir + "/out", dir + "/rebuild.log",
              {"#Format: FNT", "#Source: " + dir + "/FONT.TAB", dir + "/sheet/FONT.bmp"});
}

void MeasureSettingsInput(std::string_view bytes) {
  // Not in a try: faulty settings are to be listed in Problems(), not refused with an exception.
  const MeasureSettings parsed = MeasureSettings::Parse(bytes);
  const std::size_t lines = SplitLines(bytes).size();
  for (const SettingsProblem& problem : parsed.Problems()) {
    // Line numbers count from 1, so the number of lines is itself a valid one.
    if (problem.line < 1 || problem.line > lines || problem.text.empty()) {
      throw PropertyBroken("a settings problem names no line of the file");
    }
  }
  // The names a section header could give, and one no header gives.
  std::set<std::string> names = {"MENU.OFS", "menu.ofs"};
  for (const std::string& line : SplitLines(bytes)) {
    // For "[MENU.OFS]" the bracket is found at 9 and the 8 characters from 1 on are the name.
    // Without a space or a bracket, the length is so large that substr takes the rest of the line.
    if (line.starts_with("[")) names.insert(line.substr(1, line.find_first_of(" ]") - 1));
  }
  for (const std::string& name : names) {
    const TableRules rules = parsed.ForTable(name);
    (void)rules.For(0);
    for (const TableRules::Range& range : rules.ranges) {
      if (range.first > range.last)
        throw PropertyBroken("a range of entries ends before it starts");
      // Asks at both ends of the range and just past it, where an error of one in the bounds would
      // show.
      for (const std::size_t k : {range.first, range.last, range.last + 1})
        (void)rules.BoxSetFor(k);
    }
  }
  const std::string& dir = EmptyScratchFolder();
  Put(dir + "/text/MEASURE.INI", bytes);
  try {
    // The way through the file must find as many problems as parsing the same bytes directly.
    const MeasureSettings found = MeasureSettings::Find(dir + "/text");
    if (found.Problems().size() != parsed.Problems().size()) {
      throw PropertyBroken("the settings read from the file differ from those parsed");
    }
  } catch (const Error&) {
    // A file past the size limit is refused.
  }
}

void MeasurePreviewInput(std::string_view bytes) {
  const std::string& sheet = SmallFontSheet();  // before the folder is emptied
  const std::string& dir = EmptyScratchFolder();
  // The input holds metrics, atlas and settings, each after a 16-bit length, and the edited text
  // as the rest. An empty metrics or atlas part is replaced by that of the small font, so six zero
  // bytes followed by a text test that text with a working font and empty settings.
  const std::string_view metrics = TakeSized(bytes);
  const std::string_view atlas = TakeSized(bytes);
  const std::string_view settings = TakeSized(bytes);
  Put(dir + "/game/FONT.TAB", metrics.empty() ? std::string_view(SmallFont().metrics) : metrics);
  Put(dir + "/game/FONT.bmp", atlas.empty() ? std::string_view(SmallFont().atlas) : atlas);
  Put(dir + "/game/MENU.OFS", SmallTextTable().offsets);
  Put(dir + "/game/MENU.bin", SmallTextTable().block);
  Put(dir + "/sheet/FONT.bmp", sheet);
  Put(dir + "/text/MENU.txt", bytes);
  Put(dir + "/text/measure.ini", settings);
  Put(dir + "/text.log",
      JoinLines({"#Format: OFS", "#Source: " + dir + "/game/MENU.OFS", dir + "/text/MENU.txt"}));
  Put(dir + "/font.log",
      JoinLines({"#Format: FNT", "#Source: " + dir + "/game/FONT.TAB", dir + "/sheet/FONT.bmp"}));
  const std::vector<std::string> logs = {dir + "/text.log", dir + "/font.log"};
  QuietObserver observer;
  RunReporter reporter(observer);
  RunRequest check;
  check.files = logs;
  check.work_dir = dir + "/work";
  check.check_only = true;
  // RunProcess is called directly here and not through Replay, so the work folder has to be made
  // first.
  fs::create_directories(check.work_dir);
  try {
    RunProcess(reporter, check);
  } catch (const Error&) {
    // A check that finds an error says so and ends.
  }
  fs::create_directories(dir + "/view");
  try {
    // Runs even when the check above ended with an error, so the preview also meets projects that
    // the check refuses.
    const std::string page = WritePreview(dir + "/work", logs, dir + "/view");
    if (!fs::is_regular_file(ToNativePath(page))) throw PropertyBroken("the preview wrote no page");
  } catch (const Error&) {
    // A project the preview cannot read is refused.
  }
}

// Tells whether replaying a log could reach files outside the scratch folder; such logs are
// skipped before any run. It errs on the strict side: a harmless name like "a..b" counts as well.
bool NamesPathOutside(std::string_view log) {
  for (const std::string& line : SplitLines(log)) {
    if (line.find("..") != std::string::npos) return true;
    // A whole line is a path in a section; "#Source: " and "#Target " lines
    // lose their first 9 or 8 characters.
    for (const std::size_t at : {std::size_t{0}, std::size_t{8}, std::size_t{9}}) {
      // In "#Source: /x" the slash is at 9, in "#Target /x" at 8, and in a bare path at 0. The
      // size test lets shorter lines pass.
      if (line.size() > at && line[at] == '/') return true;
    }
  }
  return false;
}

void LogReplayInput(std::string_view bytes) {
  if (NamesPathOutside(bytes)) return;
  const std::string& sheet = SmallFontSheet();  // before the folder is emptied
  const std::string& dir = EmptyScratchFolder();
  // The input is the log itself, so the folder gets a package, a text table and a font, with
  // edited files for each, which a log can name by relative paths.
  Put(dir + "/game/GAME.MTD", samplekit::MakePackage({
                                  {"A.TIM", SmallTim()},
                                  {"B.BMP", samplekit::MakeBmp24(4, 2, 1)},
                                  {"C.DAT", "not an image"},
                                  {"D.TIM", samplekit::MakeTim(16, 2, 2, 3)},
                              }));
  Put(dir + "/TIM/GAME_A.TIM", samplekit::MakeTim(4, 8, 4, 2));
  Put(dir + "/TIM/GAME_B.BMP", samplekit::MakeBmp24(4, 2, 5));
  // Replaces a 16-bit image of 2 x 2 pixels with an 8-bit one of 4 x 2, so a log can also bring in
  // an image of another depth and size.
  Put(dir + "/TIM/GAME_D.TIM", samplekit::MakeTim(8, 4, 2, 4));
  Put(dir + "/game/MENU.OFS", SmallTextTable().offsets);
  Put(dir + "/game/MENU.bin", SmallTextTable().block);
  Put(dir + "/MENU.txt", "[00000000]\r\nNew\r\n[########]\r\n[00000001]\r\nOld\r\n[########]\r\n");
  Put(dir + "/game/FONT.TAB", SmallFont().metrics);
  Put(dir + "/game/FONT.bmp", SmallFont().atlas);
  Put(dir + "/sheet/FONT.bmp", sheet);
  Put(dir + "/replay.log", bytes);
  // The working folder is the one that holds all the files above, so relative names in the log are
  // looked up among them. A refused log is as good as a replayed one.
  Replay(dir, "replay.log");
}

namespace {

bool SameSections(const std::vector<LogSection>& a, const std::vector<LogSection>& b) {
  // With both ends given, std::equal also returns false for lists of different length instead of
  // reading past the shorter one.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const LogSection& x, const LogSection& y) {
                      return x.format_line == y.format_line && x.source == y.source &&
                             x.lines == y.lines;
                    });
}

}  // namespace

void LogMergeInput(std::string_view bytes) {
  if (NamesPathOutside(bytes)) return;
  const Lines lines = SplitLines(bytes);
  const std::vector<LogSection> sections = SectionsOf(lines);
  // Compares the sections and not the text of the log, so only what SectionsOf reads from the
  // lines has to survive being written back.
  if (!SameSections(SectionsOf(LinesOf(sections)), sections)) {
    throw PropertyBroken("a log's sections change when written back as lines");
  }

  // The table is named as the log names its sources, relative to the
  // working folder, so that a section of the log can be its own.
  const std::string& dir = EmptyScratchFolder();
  const std::string table = "game/MENU.OFS";
  Put(dir + "/work/game/MENU.OFS", SmallTextTable().offsets);
  Put(dir + "/work/game/MENU.bin", SmallTextTable().block);
  Put(dir + "/work/result.log", bytes);
  // Must be read before the run, which changes result.log; the expected order is worked out from
  // this earlier state.
  const Lines earlier = LoadLines(dir + "/work/result.log", kLogLimit);
  QuietObserver observer;
  RunReporter reporter(observer);
  try {
    RunProcess(reporter, {{table}, RunMode::Extract(Row("OFS")), {}, dir + "/work"});
  } catch (const Error&) {
    return;  // refused: an edited file, a file in the way
  }
  std::vector<std::string> expected;
  for (const std::string& source : SourcesOf(earlier)) {
    // Sources other than the table keep their order and the table moves to the end: A,
    // game/MENU.OFS, B becomes A, B, game/MENU.OFS.
    if (!HoldsSource({table}, source)) expected.push_back(source);
  }
  expected.push_back(table);
  const Lines merged = LoadLines(dir + "/work/result.log", kLogLimit);
  if (SourcesOf(merged) != expected) {
    throw PropertyBroken(
        "result.log does not hold the earlier sections of the other sources and "
        "then the one extracted");
  }
}

void LineWrapInput(std::string_view bytes) {
  // The first 21 bytes are settings: two for the width of the box, then one each for the lines,
  // the spacing and the break character, and 16 character widths. The text to wrap follows.
  constexpr std::size_t kHeader = 5 + 16;
  if (bytes.size() < kHeader) return;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  WrapSettings settings;
  // The low byte comes first, so F0 00 is a box of 240 pixels and the largest is 65,535.
  settings.Box = byte(0) | (byte(1) << 8);
  // Gives 0 to 7 lines, where 0 stands for no limit, as the checks below treat it.
  settings.MaxLines = byte(2) % 8;
  if (byte(4) != 0) settings.LineBreak = byte(4);
  std::int64_t advance[16];
  for (std::size_t i = 0; i < 16; ++i) advance[i] = byte(5 + i);
  // Read as a signed byte, from -128 to 127, so characters may also overlap.
  const std::int64_t spacing = static_cast<std::int8_t>(byte(3));
  const auto width = [&](std::string_view piece) {
    std::int64_t sum = 0;
    // Characters share a width when their low four bits agree: 'A' (0x41) and 'Q' (0x51) both use
    // advance[1].
    for (const char c : piece) sum += advance[static_cast<std::uint8_t>(c) % 16];
    // Spacing lies only between characters: three of width 5 with spacing 1 give 15 + 2 = 17. An
    // empty piece gives minus the spacing.
    return sum + spacing * (static_cast<std::int64_t>(piece.size()) - 1);
  };
  const std::string_view text = bytes.substr(kHeader);
  const LineWrap wrap = WrapLines(text, WrapMetrics{width, spacing}, settings);

  // An error must come without lines and must be true by its own numbers: the word really too
  // wide, the lines really too many, the text really too long.
  if (wrap.Error) {
    const WrapError& error = *wrap.Error;
    if (!wrap.Lines.empty()) throw PropertyBroken("an error that gives lines as well");
    if (error.What == WrapError::Kind::kWordTooWide && error.Width <= settings.Box) {
      throw PropertyBroken("a word too wide that fits the box");
    }
    if (error.What == WrapError::Kind::kTooManyLines &&
        (settings.MaxLines == 0 ||
         error.LinesNeeded <= static_cast<std::size_t>(settings.MaxLines))) {
      throw PropertyBroken("too many lines, yet no more than the box holds");
    }
    if (error.What == WrapError::Kind::kTooLong && text.size() <= kLargestWrappedText) {
      throw PropertyBroken("a short text refused as too long");
    }
    return;
  }
  const auto is_written_break = [&](char c) {
    return c == '\n' || (settings.LineBreak && static_cast<std::uint8_t>(c) == *settings.LineBreak);
  };
  // Together with the checks of the gaps in the loop, this proves that no character is lost from
  // start to end.
  if (wrap.Lines.empty() || wrap.Lines.front().Begin != 0 || wrap.Lines.back().End != text.size()) {
    throw PropertyBroken("the lines do not cover the text");
  }
  if (settings.MaxLines > 0 && wrap.Lines.size() > static_cast<std::size_t>(settings.MaxLines)) {
    throw PropertyBroken("more lines than the box holds");
  }
  std::size_t written_breaks = 0;
  for (std::size_t i = 0; i < wrap.Lines.size(); ++i) {
    const WrappedLine& line = wrap.Lines[i];
    if (line.Begin > line.End || line.End > text.size())
      throw PropertyBroken("a line outside the text");
    std::string drawn;
    for (const char c : text.substr(line.Begin, line.End - line.Begin)) {
      if (is_written_break(c)) throw PropertyBroken("a line across a written break");
      // Soft hyphens inside a line are not drawn and take no width; one that a line breaks at
      // counts as the '-' added below.
      if (static_cast<std::uint8_t>(c) != kSoftHyphenByte) drawn += c;
    }
    if (line.Hyphen) drawn += '-';
    // An empty line is left out because its width is minus the spacing: with a spacing of -5 it
    // would measure 5 and seem too wide for a box of 0.
    if (!drawn.empty() && width(drawn) > settings.Box)
      throw PropertyBroken("a line wider than the box");
    if (i + 1 == wrap.Lines.size()) break;
    const std::size_t next = wrap.Lines[i + 1].Begin;
    if (next < line.End) throw PropertyBroken("lines out of order");
    const std::string_view between = text.substr(line.End, next - line.End);
    const bool written = between.size() == 1 && is_written_break(between[0]);
    const bool soft = line.Hyphen && between.size() == 1 &&
                      static_cast<std::uint8_t>(between[0]) == kSoftHyphenByte;
    // Also true for an empty gap, so a line may end with the next one starting right behind it,
    // without any character dropped.
    const bool spaces = between.find_first_not_of(' ') == std::string_view::npos;
    if (!written && !soft && !spaces) throw PropertyBroken("text lost between two lines");
    if (written) ++written_breaks;
  }
  // Between n lines lie n - 1 breaks, and those not in the text were added: four lines with one
  // written break have 4 - 1 - 1 = 2 added.
  if (wrap.AddedBreaks != wrap.Lines.size() - 1 - written_breaks)
    throw PropertyBroken("added breaks miscounted");
}

void CharacterTableInput(std::string_view bytes) {
  // The first 0 byte separates the table from the stored text. Without one, find gives npos, min
  // turns it into the size, and the whole input is the table with an empty text.
  const std::size_t split = std::min(bytes.find('\0'), bytes.size());
  const std::string_view stored =
      split < bytes.size() ? bytes.substr(split + 1) : std::string_view();
  std::optional<CharacterTable> table;
  try {
    table = CharacterTable::Parse(bytes.substr(0, split), "game.tbl");
  } catch (const Error&) {
    return;  // a table with a fault is refused
  }
  // Here the raw bytes serve as text to encode, which need not be valid UTF-8; the result does not
  // matter, only that the call copes with them.
  table->Encode(stored);
  const std::string text = table->Decode(stored);
  if (!IsValidUtf8(text)) throw PropertyBroken("a decoded text is no UTF-8");
  if (NfcOf(text) != text) return;  // texts are encoded composed: entries of lone marks merge
  const TableEncoding encoding = table->Encode(text);
  // Each piece of the decoded text came from the table, so the table must be able to encode it.
  if (!encoding.Encoded()) throw PropertyBroken("a decoded text cannot be encoded again");
  // Encoding may choose other codes than the ones decoded, so the lengths are compared and not the
  // bytes. The rule is only applied to tables without warnings.
  if (table->Warnings().empty() && encoding.stored.size() > stored.size()) {
    throw PropertyBroken("a decoded text encodes into more bytes than it was decoded from");
  }
}

}  // namespace eitool::fuzz
