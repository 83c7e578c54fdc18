#include "core/formats/package.h"

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/platform/bytes.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/output_file.h"
#include "core/platform/case_lookup.h"
#include "core/platform/paths.h"
#include "core/run/project_log.h"

namespace eitool {

PackageEntry PackageEntry::Parse(const unsigned char* bytes) {
  PackageEntry entry;
  std::size_t length = 0;
  while (length < kNameSize && bytes[length] != 0) ++length;
  entry.Name.assign(reinterpret_cast<const char*>(bytes), length);
  entry.Offset = ReadU32LE(bytes + 16);
  entry.Size = ReadU32LE(bytes + 20);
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
    unsigned char first[PackageEntry::kSize];
    package_.ReadAt(0, first, sizeof first);
    data_start_ = PackageEntry::Parse(first).Offset;
    count_ = data_start_ / PackageEntry::kSize;
  }

  std::uint32_t DataStart() const { return data_start_; }
  std::uint32_t Count() const { return count_; }
  std::uint64_t PackageSize() const { return size_; }

  void ReadRaw(std::uint32_t k, unsigned char* bytes) const {
    package_.ReadAt(std::uint64_t{k} * PackageEntry::kSize, bytes, PackageEntry::kSize);
  }

  PackageEntry At(std::uint32_t k) const {
    unsigned char bytes[PackageEntry::kSize];
    ReadRaw(k, bytes);
    return PackageEntry::Parse(bytes);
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

// `names` serves every image of the package: the image folder is listed once.
void ExtractImage(RunState& state, FileStream& package, const PackageEntry& entry,
                  const std::string& prefix, CaseLookup& names) {
  const std::string name = AnsiToSystem(entry.Name);
  const std::string logged = prefix + name;
  const std::string file = ChangeExtension(logged, ToLowerAscii(ExtensionOf(name)));
  OutputFile image = OutputFile::Create(file, names);
  package.Seek(entry.Offset);
  CopyBytes(package, image.Stream(), entry.Size);
  image.Commit();
  state.AddResult(name + " extracted.");
  state.ResultLog.push_back(logged);
}

}  // namespace

void ExtractPackage(RunState& state, const std::string& path) {
  FileStream package = FileStream::Open(ResolveAgainst(state.WorkDir, path), Access::kReadExclusive);
  state.ShowProcessing(path);
  state.SetProgress(0);

  const PackageDirectory directory(package);
  CheckForExtraction(directory, FileNamePart(path));

  const std::string folder = JoinPath(state.WorkDir, "TIM");
  MakeImageFolder(folder);
  const std::string prefix = JoinPath(folder, BaseName(path) + "_");

  const std::uint32_t count = directory.Count();
  CaseLookup names;
  for (std::uint32_t i = 0; i < count; ++i) {
    const PackageEntry entry = directory.At(i);
    if (IsImageEntry(entry)) ExtractImage(state, package, entry, prefix, names);
    state.StepProgressTo(static_cast<int>(std::uint64_t{i} * 100 / count));
  }
}

namespace {

constexpr std::uint64_t kLargestPackage = 0xFFFFFFFFull;  // offsets are 32-bit fields

// The listed image files of one section: the lines from `first` up to the
// next line that carries a tag.
struct Section {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t Count() const { return end - first; }
};

Section FindSection(const Lines& lines, std::size_t first) {
  std::size_t end = first;
  while (end < lines.size() && TagOf(lines[end]) == LogTag::kNone) ++end;
  return {first, end};
}

// Checks what can be checked before writing: the listed files fit the image
// entries, and every entry whose data is kept lies inside the source.
void CheckForRebuild(const PackageDirectory& directory, const Section& section,
                     std::string_view package_name) {
  if (directory.DataStart() > directory.PackageSize()) throw StreamReadError();
  std::size_t images = 0;
  for (std::uint32_t k = 0; k < directory.Count(); ++k) {
    const PackageEntry entry = directory.At(k);
    const bool replaced = IsImageEntry(entry) && images < section.Count();
    if (IsImageEntry(entry)) ++images;
    if (!replaced && !directory.DataInside(entry)) throw StreamReadError();
  }
  if (section.Count() > images) {
    throw Error("Package " + std::string(package_name) + ": the log lists " +
                std::to_string(section.Count()) + " images, but the package has only " +
                std::to_string(images) + " image entries; nothing was written");
  }
}

bool NameEndsWith(std::string_view path, std::string_view name) {
  return path.size() >= name.size() &&
         SameNameIgnoringCase(path.substr(path.size() - name.size()), name);
}

// Appends one entry's new data to the output and returns its length.
std::uint64_t AppendEntryData(RunState& state, FileStream& output, const PackageEntry& entry,
                              const std::optional<std::string>& listed_file,
                              std::string_view package_name, CaseLookup& names) {
  if (!listed_file) {
    state.SourceStream.Seek(entry.Offset);
    CopyBytes(state.SourceStream, output, entry.Size);
    return entry.Size;
  }
  const std::string name = AnsiToSystem(entry.Name);
  if (!NameEndsWith(*listed_file, name)) {
    state.AddWarning(std::string(package_name) + ": entry " + name + " takes " + *listed_file +
                     ", whose name does not end with " + name);
  }
  FileStream image = FileStream::Open(ResolveAgainst(state.WorkDir, *listed_file),
                                      Access::kReadExclusive, names);
  const std::uint64_t length = image.Size();
  CopyBytes(image, output, length);
  return length;
}

}  // namespace

std::size_t InsertPackage(RunState& state, const std::string& output_path, std::size_t index) {
  if (index >= state.LogLines.size()) return index;
  const Section section = FindSection(state.LogLines, index);
  const std::string package_name(FileNamePart(state.SourceFile));
  if (!state.SourceStream.IsOpen()) throw CannotOpenFile(state.SourceFile);

  OutputFile output = OutputFile::Create(output_path);
  const PackageDirectory directory(state.SourceStream);
  CheckForRebuild(directory, section, package_name);
  state.ShowProcessing(output_path);
  state.SetProgress(0);

  FileStream& out = output.Stream();
  state.SourceStream.Seek(0);
  CopyBytes(state.SourceStream, out, directory.DataStart());

  std::uint64_t position = directory.DataStart();
  std::size_t next_file = section.first;
  CaseLookup names;  // the listed images mostly share one folder: list it once
  for (std::uint32_t k = 0; k < directory.Count(); ++k) {
    unsigned char raw[PackageEntry::kSize];
    directory.ReadRaw(k, raw);
    const PackageEntry entry = PackageEntry::Parse(raw);
    std::optional<std::string> listed_file;
    if (IsImageEntry(entry) && next_file < section.end) listed_file = state.LogLines[next_file++];

    const std::uint64_t length = AppendEntryData(state, out, entry, listed_file, package_name, names);
    if (position + length > kLargestPackage) {
      throw Error("Package " + package_name + " would grow past 4 GiB, which its offsets cannot "
                  "address; nothing was written");
    }
    WriteU32LE(raw + 16, static_cast<std::uint32_t>(position));
    WriteU32LE(raw + 20, static_cast<std::uint32_t>(length));
    out.WriteAt(std::uint64_t{k} * PackageEntry::kSize, raw, sizeof raw);
    position += length;
  }
  output.Commit();
  return section.end;
}

}  // namespace eitool
