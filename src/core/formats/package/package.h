#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/formats/format_row.h"
#include "core/formats/handler.h"

// Image packages (*.mtd, *.mad): a directory of 24-byte entries, then the
// entries' data. The directory has no count: it ends where entry 0's data begins.
namespace eitool {

/// One directory entry.
struct PackageEntry {
  static constexpr std::size_t kSize = 24;
  static constexpr std::size_t kNameSize = 16;

  std::string Name;          ///< Windows-1251 bytes up to the first 0 (all 16 when there is none)
  std::uint32_t Offset = 0;  ///< absolute position of the data in the package
  std::uint32_t Size = 0;    ///< length of the data

  /// Reads an entry from its 24 stored bytes.
  static PackageEntry Parse(std::string_view bytes);
};

/// True when the entry's extension is ".tim" or ".bmp" in any letter case.
bool IsImageEntry(const PackageEntry& entry);

/// The package's extraction variant: its TIM images as editable BMPs.
inline constexpr ExtractVariant kPackageVariants[] = {
    {.CliFlag = "--tim-as-bmp",
     .CliHelp = "Write TIM images as editable BMP files (NAME.TIM.bmp); the rebuild turns "
                "them back into TIMs",
     .FormatsWithIt = "formats that hold TIM images",
     .DialogSuffix = ", TIM images as BMP"},
};
/// Well-formed TIM image entries are written as editable BMPs (NAME.TIM.bmp).
inline constexpr const ExtractVariant& kTimAsBmp = kPackageVariants[0];

/// Copies every TIM and BMP image of the package at `path` into `WorkDir`/TIM,
/// with one journal line and one written path per image. A package whose
/// directory or data run past its end, or whose image names are not plain
/// file names, is refused before any image is written.
void ExtractPackage(ExtractContext& context, const std::string& path);

/// Rebuilds the package open as `SourceStream` into the output path from the
/// image files its section lists. Image entries take the listed files in
/// directory order; every other entry keeps its data.
void InsertPackage(InsertContext& context);

/// The table's row of image packages.
inline constexpr FormatRow kPackageRow{.LogName = "PAK",
                                       .CliName = "pak",
                                       .FilterText = "Vantor Packages",
                                       .Patterns = "*.mtd;*.mad",
                                       .Kind = "image packages",
                                       .Extract = ExtractPackage,
                                       .Insert = InsertPackage,
                                       .Takes = InserterTakes::kSection,
                                       .Variants = kPackageVariants};

}  // namespace eitool
