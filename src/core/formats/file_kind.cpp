/*
 * Turns a mix-up of game files into an error that says what the file is and, where one fits, which
 * format takes it. RefuseFileOfOtherKind gets a description and a kind from KindShownBy, then
 * throws only if that kind differs from the wanted one. RefuseStringBlockAsTable works from the
 * path alone, needing no leading bytes.
 */
#include "core/formats/file_kind.h"

#include <optional>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/paths.h"

namespace eitool {

namespace {

// The extension must be passed in lower case with its dot, since only the path's side is lowered:
// "MENU.TAB" matches ".tab".
bool HasExtension(std::string_view path, std::string_view extension) {
  return ToLowerAscii(ExtensionOf(FileNamePart(path))) == extension;
}

// The partner file beside `path` (the same name, another extension), as
// the folder spells it; nothing when there is none.
std::optional<std::string> Partner(const std::string& path, std::string_view extension) {
  return FindExistingIgnoringCase(ChangeExtension(path, extension));
}

// What the file is, by its signs: "a font's metrics file (format FNT)".
std::optional<std::string> KindShownBy(const std::string& path, std::string_view head,
                                       FileKind& kind) {
  // The extension alone proves nothing here: without the atlas beside it, a .tab file falls
  // through to no answer.
  if (HasExtension(path, ".tab") && Partner(path, ".bmp")) {
    kind = FileKind::kFontMetrics;
    return "a font's metrics file (its atlas " + std::string(FileNamePart(*Partner(path, ".bmp"))) +
           " lies beside it); give it to the font format, FNT";
  }
  // A head shorter than two bytes fails this test, so an empty file is not called a bitmap.
  if (HasExtension(path, ".bmp") && head.starts_with("BM")) {
    kind = FileKind::kBitmap;
    return "a bitmap (a font's atlas or a glyph sheet), which no format takes as its game file";
  }
  if (HasExtension(path, ".bin") && Partner(path, ".ofs")) {
    kind = FileKind::kStringBlock;
    return "the string block of the text table " +
           std::string(FileNamePart(*Partner(path, ".ofs"))) +
           "; give that table to the text format, OFS";
  }
  if (HasExtension(path, ".ofs") && Partner(path, ".bin")) {
    kind = FileKind::kTextTable;
    return "a text table (its string block " + std::string(FileNamePart(*Partner(path, ".bin"))) +
           " lies beside it); give it to the text format, OFS";
  }
  // These two extensions suffice by themselves, with no partner or leading bytes checked.
  if (HasExtension(path, ".mtd") || HasExtension(path, ".mad")) {
    kind = FileKind::kPackage;
    return std::string("an image package; give it to the package format, PAK");
  }
  return std::nullopt;
}

std::string_view WantedKindName(FileKind wanted) {
  switch (wanted) {
    case FileKind::kPackage:
      return "an image package";
    case FileKind::kTextTable:
      return "a text table";
    case FileKind::kStringBlock:
      return "a string block";
    case FileKind::kFontMetrics:
      return "a font's metrics file";
    case FileKind::kBitmap:
      return "a bitmap";
  }
  return "a game file";
}

}  // namespace

void RefuseFileOfOtherKind(const std::string& path, std::string_view head, FileKind wanted) {
  // Starts as the wanted kind because KindShownBy sets it only when a sign matches.
  FileKind kind = wanted;
  const std::optional<std::string> what = KindShownBy(path, head, kind);
  if (!what || kind == wanted) return;
  throw Error(std::string(FileNamePart(path)) + " is " + *what + ", not " +
              std::string(WantedKindName(wanted)) + ". Nothing was written");
}

void RefuseStringBlockAsTable(const std::string& path) {
  const std::string block = ChangeExtension(path, ".bin");
  // MENU.ofs becomes MENU.bin, another file, and passes; MENU.bin becomes itself and is refused.
  if (!NameTheSameFile(path, block)) return;
  const std::optional<std::string> table = Partner(path, ".ofs");
  // The refusal does not depend on finding the table; a missing one only makes the advice general.
  throw Error(std::string(FileNamePart(path)) +
              " is the string block of a text table, not its offset table; give " +
              (table ? "its offset table " + std::string(FileNamePart(*table))
                     : std::string("its offset table (.ofs)")) +
              ", beside which it lies. Nothing was written");
}

}  // namespace eitool
