#include "core/formats/package.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <span>
#include <string_view>

#include "core/platform/byte_reader.h"
#include "core/platform/bytes.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/output_file.h"
#include "core/platform/case_lookup.h"
#include "core/platform/paths.h"

namespace eitool {

PackageEntry PackageEntry::Parse(std::string_view bytes) {
  const ByteReader reader(bytes);
  PackageEntry entry;
  entry.Name = reader.NameAt(0, kNameSize);
  entry.Offset = reader.U32At(kNameSize);
  entry.Size = reader.U32At(kNameSize + 4);
  return entry;
}

bool IsImageEntry(const PackageEntry& entry) {
  const std::string extension = ToLowerAscii(ExtensionOf(entry.Name));
  return extension == ".tim" || extension == ".bmp";
}

namespace {

// The directory of an open package, read one entry at a time so that memory
// does not grow with the package.
class PackageDirectory {
 public:
  // Reads entry 0; a package too short to hold it is a "Stream read error".
  explicit PackageDirectory(FileStream& package) : package_(package), size_(package.Size()) {
    char first[PackageEntry::kSize];
    package_.ReadAt(0, first, sizeof first);
    data_start_ = PackageEntry::Parse({first, sizeof first}).Offset;
    count_ = data_start_ / PackageEntry::kSize;
  }

  std::uint32_t DataStart() const { return data_start_; }
  std::uint32_t Count() const { return count_; }
  std::uint64_t PackageSize() const { return size_; }

  void ReadRaw(std::uint32_t k, char* bytes) const {
    package_.ReadAt(std::uint64_t{k} * PackageEntry::kSize, bytes, PackageEntry::kSize);
  }

  PackageEntry At(std::uint32_t k) const {
    char bytes[PackageEntry::kSize];
    ReadRaw(k, bytes);
    return PackageEntry::Parse({bytes, sizeof bytes});
  }

  bool DataInside(const PackageEntry& entry) const {
    return std::uint64_t{entry.Offset} + entry.Size <= size_;
  }

 private:
  FileStream& package_;
  std::uint64_t size_;
  std::uint32_t data_start_ = 0;
  std::uint32_t count_ = 0;
};

// A name becomes part of a file name in the working folder, so anything that
// could turn it into another path is refused rather than written.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

std::string Printable(std::string_view name) {
  std::string shown;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    shown += (byte < 0x20 || byte == 0x7F) ? '?' : c;
  }
  return AnsiToSystem(shown);
}

// Checks the whole directory before anything is written, so a damaged
// package yields no images at all rather than some of them.
void CheckForExtraction(const PackageDirectory& directory, std::string_view package_name) {
  if (std::uint64_t{directory.Count()} * PackageEntry::kSize > directory.PackageSize()) {
    throw StreamReadError();
  }
  for (std::uint32_t k = 0; k < directory.Count(); ++k) {
    const PackageEntry entry = directory.At(k);
    if (!IsImageEntry(entry)) continue;
    if (!IsPlainFileName(entry.Name)) {
      throw Error("Package " + std::string(package_name) + ", entry " + std::to_string(k) +
                  ": the image name \"" + Printable(entry.Name) +
                  "\" is not a plain file name; nothing was extracted from this package");
    }
    if (!directory.DataInside(entry)) throw StreamReadError();
  }
}

// The image folder is shared by every package of the run.
void MakeImageFolder(const std::string& folder) {
  if (FindExistingIgnoringCase(folder)) return;
  std::error_code ignored;  // a failure shows as "Cannot create file" on the first image
  std::filesystem::create_directory(folder, ignored);
}

// "DATA.V2.MTD" -> "DATA": the package's file name up to its first ".".
std::string BaseName(std::string_view package_path) {
  const std::string_view name = FileNamePart(package_path);
  const std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

// A stored name with its letters folded (ASCII and the Windows-1251
// Cyrillic), so that two names of one file name on disk compare equal.
std::string FoldedName(std::string_view stored) {
  std::string folded(stored);
  for (char& c : folded) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDF)) {
      c = static_cast<char>(byte + 0x20);
    } else if (byte == 0xA8) {  // Ё
      c = static_cast<char>(0xB8);
    }
  }
  return folded;
}

// Where each image of one package goes. File names match without regard to
// letter case, so two entries whose names differ only in case would land in
// one file and the second would silently replace the first: the later ones
// get a numbered prefix ("DATA~2_logo.tim") that their log line records.
class ImageNames {
 public:
  ImageNames(std::string folder, std::string base, std::string package_name)
      : folder_(std::move(folder)), base_(std::move(base)), package_name_(std::move(package_name)) {}

  // The logged path of an entry, and a warning when its name collides.
  std::string LoggedPath(const PackageEntry& entry, Reporter& report) {
    const std::string name = AnsiToSystem(entry.Name);
    auto [first, added] = first_of_name_.try_emplace(FoldedName(entry.Name), name, 1);
    if (added) return JoinPath(folder_, base_ + "_" + name);
    const std::string file_name = base_ + "~" + std::to_string(++first->second.second) + "_" + name;
    report.AddWarning(package_name_ + ": the entries " + first->second.first + " and " + name +
                      " differ only in letter case; " + name + " is written as " + file_name);
    return JoinPath(folder_, file_name);
  }

 private:
  std::string folder_;
  std::string base_;
  std::string package_name_;
  std::map<std::string, std::pair<std::string, int>> first_of_name_;  // folded -> first name, count
};

// `names` serves every image of the package: the image folder is listed once.
void ExtractImage(ExtractContext& context, FileStream& package, const PackageEntry& entry,
                  const std::string& logged, CaseLookup& names) {
  const std::string file = ChangeExtension(logged, ToLowerAscii(ExtensionOf(logged)));
  OutputFile image = OutputFile::Create(file, names);
  package.Seek(entry.Offset);
  CopyBytes(package, image.Stream(), entry.Size);
  image.Commit();
  context.Report.AddResult(AnsiToSystem(entry.Name) + " extracted.");
  context.Written.push_back(logged);
}

}  // namespace

void ExtractPackage(ExtractContext& context, const std::string& path) {
  Reporter& report = context.Report;
  FileStream package =
      FileStream::Open(ResolveAgainst(context.WorkDir, path), Access::kReadExclusive);
  report.ShowProcessing(path);
  report.SetProgress(0);

  const PackageDirectory directory(package);
  CheckForExtraction(directory, FileNamePart(path));

  const std::string folder = JoinPath(context.WorkDir, "TIM");
  MakeImageFolder(folder);
  ImageNames image_names(folder, BaseName(path), std::string(FileNamePart(path)));

  const std::uint32_t count = directory.Count();
  CaseLookup names;
  for (std::uint32_t i = 0; i < count; ++i) {
    const PackageEntry entry = directory.At(i);
    if (IsImageEntry(entry)) {
      report.StopPoint();
      ExtractImage(context, package, entry, image_names.LoggedPath(entry, report), names);
    }
    report.StepProgressTo(static_cast<int>(std::uint64_t{i} * 100 / count));
  }
}

namespace {

constexpr std::uint64_t kLargestPackage = 0xFFFFFFFFull;  // offsets are 32-bit fields

// Checks what can be checked before writing: the listed files fit the image
// entries, and every entry whose data is kept lies inside the source.
void CheckForRebuild(const PackageDirectory& directory, std::size_t listed,
                     std::string_view package_name) {
  if (directory.DataStart() > directory.PackageSize()) throw StreamReadError();
  std::size_t images = 0;
  for (std::uint32_t k = 0; k < directory.Count(); ++k) {
    const PackageEntry entry = directory.At(k);
    const bool replaced = IsImageEntry(entry) && images < listed;
    if (IsImageEntry(entry)) ++images;
    if (!replaced && !directory.DataInside(entry)) throw StreamReadError();
  }
  if (listed > images) {
    throw Error("Package " + std::string(package_name) + ": the log lists " +
                std::to_string(listed) + " images, but the package has only " +
                std::to_string(images) + " image entries; nothing was written");
  }
}

bool NameEndsWith(std::string_view path, std::string_view name) {
  return path.size() >= name.size() &&
         SameNameIgnoringCase(path.substr(path.size() - name.size()), name);
}

// Appends one entry's new data to the output and returns its length.
std::uint64_t AppendEntryData(InsertContext& context, FileStream& output, const PackageEntry& entry,
                              const std::string* listed_file, std::string_view package_name,
                              CaseLookup& names) {
  if (listed_file == nullptr) {
    context.SourceStream.Seek(entry.Offset);
    CopyBytes(context.SourceStream, output, entry.Size);
    return entry.Size;
  }
  const std::string name = AnsiToSystem(entry.Name);
  if (!NameEndsWith(*listed_file, name)) {
    context.Report.AddWarning(std::string(package_name) + ": entry " + name + " takes " + *listed_file +
                     ", whose name does not end with " + name);
  }
  FileStream image = FileStream::Open(ResolveAgainst(context.WorkDir, *listed_file),
                                      Access::kReadExclusive, names);
  const std::uint64_t length = image.Size();
  CopyBytes(image, output, length);
  return length;
}

}  // namespace

void InsertPackage(InsertContext& context) {
  const std::span<const std::string> listed = context.Lines;
  const std::string package_name(FileNamePart(context.SourceFile));
  if (!context.SourceStream.IsOpen()) throw CannotOpenFile(context.SourceFile);

  OutputFile output = OutputFile::Create(context.OutputPath);
  const PackageDirectory directory(context.SourceStream);
  CheckForRebuild(directory, listed.size(), package_name);
  context.Report.ShowProcessing(context.OutputPath);
  context.Report.SetProgress(0);

  FileStream& out = output.Stream();
  context.SourceStream.Seek(0);
  // Entry 0 stays even when its offset leaves no room for it (a directory
  // of no entry): without it the rebuilt file would be no package at all.
  CopyBytes(context.SourceStream, out,
            std::max<std::uint64_t>(directory.DataStart(), PackageEntry::kSize));

  std::uint64_t position = directory.DataStart();
  std::size_t next_file = 0;
  CaseLookup names;  // the listed images mostly share one folder: list it once
  for (std::uint32_t k = 0; k < directory.Count(); ++k) {
    context.Report.StopPoint();
    char raw[PackageEntry::kSize];
    directory.ReadRaw(k, raw);
    const PackageEntry entry = PackageEntry::Parse({raw, sizeof raw});
    const std::string* listed_file = nullptr;
    if (IsImageEntry(entry) && next_file < listed.size()) listed_file = &listed[next_file++];

    const std::uint64_t length =
        AppendEntryData(context, out, entry, listed_file, package_name, names);
    if (position + length > kLargestPackage) {
      throw Error("Package " + package_name + " would grow past 4 GiB, which its offsets cannot "
                  "address; nothing was written");
    }
    unsigned char numbers[8];
    WriteU32LE(numbers, static_cast<std::uint32_t>(position));
    WriteU32LE(numbers + 4, static_cast<std::uint32_t>(length));
    out.WriteAt(std::uint64_t{k} * PackageEntry::kSize + PackageEntry::kNameSize, numbers,
                sizeof numbers);
    position += length;
  }
  output.Commit();
}

}  // namespace eitool
