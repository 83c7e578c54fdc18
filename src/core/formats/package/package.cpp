#include "core/formats/package/package.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/bitmap/bmp_codec.h"
#include "core/bitmap/tim_bitmap.h"
#include "core/bitmap/tim_codec.h"
#include "core/formats/file_kind.h"
#include "core/platform/byte_reader.h"
#include "core/platform/bytes.h"
#include "core/platform/case_lookup.h"
#include "core/platform/codepage.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/native_path.h"
#include "core/platform/output_file.h"
#include "core/platform/paths.h"
#include "core/platform/size_limits.h"
#include "core/platform/utf8.h"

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
  const std::string_view extension = ExtensionOf(entry.Name);
  return EqualsLowerAscii(extension, ".tim") || EqualsLowerAscii(extension, ".bmp");
}

namespace {

// Bytes of a TIM that hold its headers in all but the rarest files (an
// 8-bit CLUT of a few palettes included).
constexpr std::size_t kTimHeadLength = 4096;

// The directory of an open package, read a block of entries at a time so
// that memory does not grow with the package and each entry costs no read.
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
  const std::string& Path() const { return package_.Path(); }

  // Entry k's 24 bytes (k < Count()); a directory past the package's end is
  // a "Stream read error".
  void ReadRaw(std::uint32_t k, char* bytes) const {
    if (k < block_first_ || k - block_first_ >= block_count_) ReadBlockAt(k);
    const std::size_t at = std::size_t{k - block_first_} * PackageEntry::kSize;
    std::copy_n(block_.data() + at, PackageEntry::kSize, bytes);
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
  static constexpr std::uint32_t kBlockEntries = 2048;  // 48 KiB

  void ReadBlockAt(std::uint32_t k) const {
    block_count_ = std::min(kBlockEntries, count_ - k);
    block_.resize(std::size_t{block_count_} * PackageEntry::kSize);
    block_first_ = k;
    try {
      package_.ReadAt(std::uint64_t{k} * PackageEntry::kSize, block_.data(), block_.size());
    } catch (...) {
      block_count_ = 0;
      throw;
    }
  }

  FileStream& package_;
  std::uint64_t size_;
  std::uint32_t data_start_ = 0;
  std::uint32_t count_ = 0;
  mutable std::vector<char> block_;
  mutable std::uint32_t block_first_ = 0;
  mutable std::uint32_t block_count_ = 0;
};

// A name becomes part of a file name in the working folder, so anything that
// could turn it into another path is refused rather than written.
// Characters Windows refuses in file names are refused on every system, so
// that a project extracted on one system replays on the other.
bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    switch (c) {
      case '/':
      case '\\':
      case ':':
      case '<':
      case '>':
      case '"':
      case '|':
      case '?':
      case '*':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::string Printable(std::string_view name) { return QuotedForMessage(Cp1251ToUtf8(name)); }

// Checks the whole directory before anything is written, so a damaged
// package yields no images at all rather than some of them.
void CheckForExtraction(const PackageDirectory& directory, std::string_view package_name) {
  if (std::uint64_t{directory.Count()} * PackageEntry::kSize > directory.PackageSize()) {
    throw StreamReadError(directory.Path());
  }
  for (std::uint32_t k = 0; k < directory.Count(); ++k) {
    const PackageEntry entry = directory.At(k);
    if (!IsImageEntry(entry)) continue;
    if (!IsPlainFileName(entry.Name)) {
      throw Error("Package " + std::string(package_name) + ", entry " + std::to_string(k) +
                  ": the image name \"" + Printable(entry.Name) +
                  "\" is not a plain file name; nothing was extracted from this package");
    }
    if (!directory.DataInside(entry)) throw StreamReadError(directory.Path());
  }
}

// The directory of a package to extract, checked. A file of another kind
// given as the package fails to read as one: the message then says what it is.
PackageDirectory ReadDirectoryForExtraction(FileStream& package, const std::string& path) {
  try {
    PackageDirectory directory(package);
    CheckForExtraction(directory, FileNamePart(path));
    return directory;
  } catch (const Error&) {
    char head[2] = {};
    const std::size_t size = package.Size() >= sizeof head ? sizeof head : 0;
    if (size > 0) package.ReadAt(0, head, size);
    RefuseFileOfOtherKind(package.Path(), std::string_view(head, size), FileKind::kPackage);
    throw;
  }
}

// "DATA.V2.MTD" -> "DATA": the package's file name up to its first ".".
std::string BaseName(std::string_view package_path) {
  const std::string_view name = FileNamePart(package_path);
  const std::size_t dot = name.find('.');
  return dot == std::string_view::npos ? std::string() : std::string(name.substr(0, dot));
}

// Where an image's file would go before the run's guard looks at it: the
// package's base name, a number, and "_" + the entry's name.
struct ImageName {
  std::string stem;
  std::string rest;
  int number = 1;  // above 1: a twin in letter case of an earlier entry
};

// File names match without regard to letter case, so two entries whose
// names differ only in case would land in one file and the second would
// silently replace the first: the later ones get a numbered prefix
// ("DATA~2_logo.tim") that their log line records.
class ImageNames {
 public:
  // Numbers the package's image entries all at once, before anything is
  // written: thousands of look-ups in a row find the table in the cache,
  // where one between each image's file operations found it pushed out.
  // The table is made once at the directory's size (up to a size a damaged
  // directory cannot make a burden of).
  ImageNames(std::string base, std::string package_name, const PackageDirectory& directory)
      : base_(std::move(base)), package_name_(std::move(package_name)) {
    first_of_name_.reserve(std::min<std::size_t>(directory.Count(), std::size_t{1} << 16));
    for (std::uint32_t k = 0; k < directory.Count(); ++k) {
      const PackageEntry entry = directory.At(k);
      if (!IsImageEntry(entry)) continue;
      const std::string name = Cp1251ToUtf8(entry.Name);
      // The same folding as the name lookup's, so twins here are twins on disk.
      auto [first, added] = first_of_name_.try_emplace(FoldedName(name), name, 1);
      numbers_.push_back(added ? 1 : ++first->second.second);
    }
  }

  // The name of the next image entry, in the directory's order.
  ImageName NameOfNext(const PackageEntry& entry) {
    return {base_, "_" + Cp1251ToUtf8(entry.Name), numbers_.at(next_++)};
  }

  // The warning for a twin.
  void WarnOfTwin(const PackageEntry& entry, const ImageName& image, Reporter& report) const {
    const std::string name = Cp1251ToUtf8(entry.Name);
    const auto& first = first_of_name_.at(FoldedName(name)).first;
    report.AddWarning(package_name_ + ": the entries " + first + " and " + name +
                      " differ only in letter case; " + name + " is written as " + image.stem +
                      "~" + std::to_string(image.number) + image.rest);
  }

 private:
  std::string base_;
  std::string package_name_;
  // Hashed: a package holds thousands of images, each looked up once.
  std::unordered_map<std::string, std::pair<std::string, int>>
      first_of_name_;         // folded -> first name, count
  std::vector<int> numbers_;  // of the image entries, in order
  std::size_t next_ = 0;
};

// Reads the package's small entries a block at a time: thousands of them
// lie one after another, and each is read whole on extraction and by its
// headers on a rebuild. A larger entry is read alone: a block read for its
// headers would be mostly its own data, read again when it is copied.
class SourceWindow {
 public:
  static constexpr std::uint64_t kSmallEntry = 64 << 10;

  explicit SourceWindow(FileStream& source) : source_(source), size_(source.Size()) {}

  // The first `length` bytes of the entry's data (at most its size), valid
  // until the next read.
  std::string_view Head(const PackageEntry& entry, std::size_t length) {
    if (entry.Size > kSmallEntry || entry.Offset >= size_) {
      head_.resize(length);
      source_.ReadAt(entry.Offset, head_.data(), length);
      return head_;
    }
    return View(entry.Offset, length);
  }

  // A small entry's whole data (its size at most kSmallEntry), valid
  // until the next read.
  std::string_view SmallEntry(const PackageEntry& entry) {
    return View(entry.Offset, static_cast<std::size_t>(entry.Size));
  }

 private:
  static constexpr std::uint64_t kBlock = 256 << 10;

  std::string_view View(std::uint64_t offset, std::size_t length) {
    if (offset < start_ || offset - start_ > bytes_.size() ||
        length > bytes_.size() - (offset - start_)) {
      start_ = offset;
      bytes_.resize(static_cast<std::size_t>(std::max<std::uint64_t>(
          length, offset >= size_ ? 0 : std::min<std::uint64_t>(kBlock, size_ - offset))));
      try {
        source_.ReadAt(offset, bytes_.data(), bytes_.size());
      } catch (const Error&) {
        bytes_.clear();  // a check goes on after a failed read: nothing unread may be taken as read
        throw;
      }
    }
    return std::string_view(bytes_).substr(static_cast<std::size_t>(offset - start_), length);
  }

  FileStream& source_;
  std::uint64_t size_;
  std::uint64_t start_ = 0;
  std::string bytes_;
  std::string head_;  // the head of a large entry
};

// The entry's data when it is a well-formed TIM image small enough to
// convert; nothing otherwise (larger data is copied as it stands).
std::optional<std::string> TimData(FileStream& package, const PackageEntry& entry) {
  if (entry.Size > kLargestConvertedImage || entry.Size < 8) return std::nullopt;
  char magic[4];
  package.ReadAt(entry.Offset, magic, sizeof magic);
  if (ByteReader({magic, sizeof magic}).U32At(0) != kTimMagic) return std::nullopt;
  std::string data(entry.Size, '\0');
  package.ReadAt(entry.Offset, data.data(), data.size());
  if (!IsWellFormedTim(data)) return std::nullopt;
  return data;
}

// The editable BMP of a TIM entry, or nothing when the image cannot be shown
// as a bitmap (a pixel uses a palette entry the TIM lacks): then it is
// copied as it stands, with a warning.
std::optional<std::string> BmpOfTim(ExtractContext& context, const std::string& tim_data,
                                    const std::string& tim_name, int& palettes) {
  const TimImage tim = DecodeTim(tim_data, tim_name);
  palettes = static_cast<int>(tim.PaletteCount());
  try {
    return EncodeBmp(TimToBitmap(tim, tim_name));
  } catch (const Error& error) {
    context.Report.AddWarning(std::string(error.what()) + "; it is written as it stands");
    return std::nullopt;
  }
}

// The path an image is written and logged under: the name the run's guard
// gives it. A TIM written as an editable BMP has ".bmp" appended to the usual
// name, so that LOGO.TIM and LOGO.BMP of one package never meet.
std::string ClaimImagePath(ExtractContext& context, const std::string& folder,
                           const ImageName& name, std::string_view appended) {
  if (appended.empty()) return context.Outputs.Claim(folder, name.stem, name.rest, name.number);
  return context.Outputs.Claim(folder, name.stem, name.rest + std::string(appended), name.number);
}

// Writes a TIM entry as an editable BMP; false when it is to be copied as it stands.
bool ExtractTimAsBmp(ExtractContext& context, FileStream& package, const PackageEntry& entry,
                     const std::string& folder, const ImageName& name) {
  const std::optional<std::string> tim = TimData(package, entry);
  if (!tim) return false;
  const std::string tim_name =
      name.stem + (name.number > 1 ? "~" + std::to_string(name.number) : "") + name.rest;
  int palettes = 1;
  const std::optional<std::string> bytes = BmpOfTim(context, *tim, tim_name, palettes);
  if (!bytes) return false;
  const std::string written = ClaimImagePath(context, folder, name, ".bmp");
  // The bytes are made in either pass: whether the image converts at all
  // decides its name.
  WriteOutput(context, written, [&](ExtractOutput& image) { image.Write(*bytes); });
  if (palettes > 1) {
    const std::string shown(FileNamePart(written));
    const std::string tim_shown = shown.substr(0, shown.size() - 4);
    context.Report.AddWarning(tim_shown + " holds " + std::to_string(palettes) + " palettes; " +
                              shown +
                              " shows the first, and the rebuild keeps the others as "
                              "they are");
  }
  return true;
}

// Copies one image entry into the image folder.
void ExtractImage(ExtractContext& context, FileStream& package, SourceWindow& window,
                  const PackageEntry& entry, const std::string& folder, const ImageName& name) {
  if (context.Options.Variant == &kTimAsBmp &&
      ExtractTimAsBmp(context, package, entry, folder, name))
    return;
  const std::string written = ClaimImagePath(context, folder, name, "");
  // The stored extension in lower case, changed in place.
  std::string file = written;
  for (std::size_t i = file.size() - ExtensionOf(file).size(); i < file.size(); ++i) {
    if (file[i] >= 'A' && file[i] <= 'Z') file[i] = static_cast<char>(file[i] - 'A' + 'a');
  }
  // Where nothing is there to compare with, the data is not read.
  WriteOutput(context, written, file, [&](ExtractOutput& image) {
    if (entry.Size <= SourceWindow::kSmallEntry) {
      image.Write(window.SmallEntry(entry));
    } else {
      image.CopyFrom(package, entry.Offset, entry.Size, [&] { context.Report.StopPoint(); });
    }
  });
}

}  // namespace

void ExtractPackage(ExtractContext& context, const std::string& path) {
  Reporter& report = context.Report;
  FileStream package =
      FileStream::Open(ResolveAgainst(context.WorkDir, path), Access::kReadExclusive);
  report.ShowProcessing(path);
  report.SetProgress(0);

  const PackageDirectory directory = ReadDirectoryForExtraction(package, path);

  const std::string folder = JoinPath(context.WorkDir, "TIM");
  context.Outputs.MakeFolder(folder);
  ImageNames image_names(BaseName(path), std::string(FileNamePart(path)), directory);
  SourceWindow window(package);

  const std::uint32_t count = directory.Count();
  for (std::uint32_t i = 0; i < count; ++i) {
    const PackageEntry entry = directory.At(i);
    if (IsImageEntry(entry)) {
      report.StopPoint();
      const ImageName name = image_names.NameOfNext(entry);
      if (name.number > 1) image_names.WarnOfTwin(entry, name, report);
      ExtractImage(context, package, window, entry, folder, name);
      report.AddJournalLine(name.rest.substr(1) + " extracted.");  // rest is "_" + the entry's name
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
  if (directory.DataStart() > directory.PackageSize()) throw StreamReadError(directory.Path());
  std::size_t images = 0;
  for (std::uint32_t k = 0; k < directory.Count(); ++k) {
    const PackageEntry entry = directory.At(k);
    const bool replaced = IsImageEntry(entry) && images < listed;
    if (IsImageEntry(entry)) ++images;
    if (!replaced && !directory.DataInside(entry)) throw StreamReadError(directory.Path());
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

bool IsBmpName(std::string_view path) { return EqualsLowerAscii(ExtensionOf(path), ".bmp"); }

bool StartsWithTimMagic(FileStream& file) {
  if (file.Size() < 4) return false;
  char magic[4];
  file.ReadAt(0, magic, sizeof magic);
  return ByteReader({magic, sizeof magic}).U32At(0) == kTimMagic;
}

// A listed .bmp file in place of a TIM entry is converted unless it already
// holds a TIM: an entry named *.BMP that holds TIM data is extracted as it
// stands, under its .bmp name, and goes back the same way.
bool HoldsBitmapForTim(std::string_view listed_file, FileStream& file) {
  return IsBmpName(listed_file) && !StartsWithTimMagic(file);
}

// An edited BMP in place of a TIM entry goes back as a TIM, with the
// original as its template; anything it cannot keep is an error.
std::string TimFromListedBmp(const std::string& original, FileStream& file) {
  const std::string name(FileNamePart(file.Path()));
  try {
    const std::string bytes = ReadBmpBytes(file, name);
    return EncodeTim(TimFromEditedBitmap(DecodeTim(original), DecodeBmp(bytes, name), name));
  } catch (const Error& error) {
    throw Error(std::string(error.what()) + ". Nothing was written");
  }
}

// A TIM listed in place of a TIM entry is written as listed; what the game
// would not expect of it is said in the journal.
// True when the replacement has the original's size and begins with the
// same bytes up to the end of the original's headers: then every field a
// warning looks at is the same, and the pixels need not be read at all.
// A listed image file. A small one (as nearly every image of a game is) is
// read once, whole: its warnings look at it and the output takes it from
// memory, so that thousands of images cost one read each.
class ListedImage {
 public:
  // `buffer` holds the image's bytes: one buffer serves every image of a rebuild.
  ListedImage(FileStream& stream, std::string& buffer)
      : stream_(stream), size_(stream.Size()), bytes_(buffer) {
    whole_ = size_ <= kReadWholeImage;
    if (whole_) {
      bytes_.resize(static_cast<std::size_t>(size_));
      stream_.ReadAt(0, bytes_.data(), bytes_.size());
    }
  }

  std::uint64_t Size() const { return size_; }

  // The first `length` bytes (length at most the size), valid until the
  // next call.
  std::string_view Head(std::size_t length) {
    if (whole_) return std::string_view(bytes_).substr(0, length);
    bytes_.resize(length);
    stream_.ReadAt(0, bytes_.data(), length);
    return bytes_;
  }

  // The whole image, if it was read whole.
  std::optional<std::string_view> Whole() const {
    if (!whole_) return std::nullopt;
    return std::string_view(bytes_);
  }
  FileStream& Stream() { return stream_; }

 private:
  static constexpr std::uint64_t kReadWholeImage = std::uint64_t{256} << 10;

  FileStream& stream_;
  std::uint64_t size_;
  std::string& bytes_;
  bool whole_ = false;
};

bool SameTimHeaders(SourceWindow& source, const PackageEntry& entry, ListedImage& image) {
  if (image.Size() != entry.Size || entry.Size < 8) return false;
  const std::size_t length = std::min<std::size_t>(entry.Size, kTimHeadLength);
  const std::string_view original = source.Head(entry, length);
  if (original != image.Head(length)) return false;
  const ByteReader head(original);
  const bool has_clut = (head.U32At(4) & 8) != 0;
  const std::uint64_t image_header = 8 + (has_clut && head.Holds(8, 4) ? head.U32At(8) : 0);
  return image_header + 12 <= length;
}

void WarnAboutReplacement(InsertContext& context, SourceWindow& source, const PackageEntry& entry,
                          ListedImage& image, std::string_view package_name) {
  if (SameTimHeaders(source, entry, image)) return;
  const std::optional<std::string> original = TimData(context.SourceStream, entry);
  if (!original) return;
  const std::string replacement(image.Size() <= kLargestConvertedImage
                                    ? image.Head(static_cast<std::size_t>(image.Size()))
                                    : "");
  for (const std::string& warning : TimReplacementWarnings(
           std::string(package_name) + ", " + Cp1251ToUtf8(entry.Name), *original, replacement)) {
    context.Report.AddWarning(warning);
  }
}

// The listed file's name should end with its entry's name (or with the
// entry's name and ".bmp", for an image extracted as an editable BMP).
void WarnAboutName(InsertContext& context, const PackageEntry& entry, std::string_view listed,
                   std::string_view package_name) {
  const std::string name = Cp1251ToUtf8(entry.Name);
  if (NameEndsWith(listed, name) || NameEndsWith(listed, name + ".bmp")) return;
  context.Report.AddWarning(std::string(package_name) + ": entry " + name + " takes " +
                            std::string(listed) + ", whose name does not end with " + name);
}

// Where a rebuilt package goes: its file, or in a check nowhere at all. A
// check still reads every listed file through, so it meets every file that
// a rebuild could not read.
class PackageOutput {
 public:
  explicit PackageOutput(const InsertContext& context)
      : report_(context.Report), path_(context.OutputPath), source_(context.SourceFile) {
    RefuseDeviceName(context.OutputPath);
    RefuseOwnInputs(context, context.OutputPath);
    if (context.Writes && NameTheSameFile(path_, source_)) throw OwnFolderError();
    if (context.Writes) file_.emplace(OutputFile::Create(context.OutputPath));
  }

  // In a check, fails as creating the output would: when it is the source
  // itself, which is held open.
  void CheckTarget() const {
    if (file_) return;
    if (NameTheSameFile(path_, source_)) throw OwnFolderError();
    CheckOutputTarget(path_);
  }

  bool Writes() const { return file_.has_value(); }

  // The package is read while it is rebuilt, so it can never be its own output.
  Error OwnFolderError() const {
    return CannotCreateFile(path_,
                            "it is the package being rebuilt; rebuild it into a folder "
                            "other than its own");
  }

  void Copy(FileStream& from, std::uint64_t count) {
    if (file_) {
      WritePending();
      CopyBytes(from, file_->Stream(), count, [this] { report_.StopPoint(); });
    } else {
      ReadThrough(from, count);
    }
  }

  // Small pieces are gathered and written a block at a time.
  void Append(std::string_view bytes) {
    if (!file_) return;
    if (pending_.size() + bytes.size() > kPendingLimit) WritePending();
    if (bytes.size() >= kPendingLimit) {
      file_->Stream().Write(bytes.data(), bytes.size());
    } else {
      pending_.append(bytes);
    }
  }

  // Entry k's data: where it begins in the output, and its length. `raw` is
  // the entry as the source has it. Entries given in a row are written
  // together, a block at a time.
  void SetEntry(std::uint32_t k, const char* raw, std::uint64_t position, std::uint64_t length) {
    if (!file_) return;
    const std::size_t held = entries_.size() / PackageEntry::kSize;
    if (held == kEntriesAtOnce || (held > 0 && k != first_entry_ + held)) WriteEntries();
    if (entries_.empty()) first_entry_ = k;
    unsigned char numbers[8];
    WriteU32LE(numbers, static_cast<std::uint32_t>(position));
    WriteU32LE(numbers + 4, static_cast<std::uint32_t>(length));
    entries_.insert(entries_.end(), raw, raw + PackageEntry::kNameSize);
    entries_.insert(entries_.end(), numbers, numbers + sizeof numbers);
  }

  void Commit() {
    if (!file_) return;
    WritePending();
    WriteEntries();
    file_->Commit();
  }

 private:
  static constexpr std::size_t kEntriesAtOnce = 2048;  // 48 KiB
  static constexpr std::size_t kPendingLimit = 1 << 20;

  void WritePending() {
    if (pending_.empty()) return;
    file_->Stream().Write(pending_.data(), pending_.size());
    pending_.clear();
  }

  void WriteEntries() {
    if (entries_.empty()) return;
    file_->Stream().WriteAt(std::uint64_t{first_entry_} * PackageEntry::kSize, entries_.data(),
                            entries_.size());
    entries_.clear();
  }

  void ReadThrough(FileStream& from, std::uint64_t count) {
    std::vector<char> buffer(static_cast<std::size_t>(std::min<std::uint64_t>(count, 1 << 20)));
    while (count > 0) {
      report_.StopPoint();
      const std::size_t chunk =
          static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer.size()));
      from.Read(buffer.data(), chunk);
      count -= chunk;
    }
  }

  Reporter& report_;
  std::string path_;
  std::string source_;
  std::optional<OutputFile> file_;
  std::string pending_;        // data appended but not yet written
  std::vector<char> entries_;  // entries not yet written, from first_entry_ on
  std::uint32_t first_entry_ = 0;
};

// What a rebuild keeps from one image to the next.
struct RebuildReaders {
  explicit RebuildReaders(FileStream& source_stream) : source(source_stream) {}

  SourceWindow source;
  CaseLookup names;         // the listed images mostly share one folder: list it once
  std::string image_bytes;  // the listed image in hand
};

// Appends one entry's new data to the output and returns its length.
std::uint64_t AppendEntryData(InsertContext& context, RebuildReaders& readers,
                              PackageOutput& output, const PackageEntry& entry,
                              const std::string_view* listed_file, std::string_view package_name) {
  if (listed_file == nullptr) {
    // A check has no need to read data that is only carried over.
    if (output.Writes()) {
      context.SourceStream.Seek(entry.Offset);
      output.Copy(context.SourceStream, entry.Size);
    }
    return entry.Size;
  }
  WarnAboutName(context, entry, *listed_file, package_name);
  const std::string listed_path = ResolveAgainst(context.WorkDir, *listed_file);
  FileStream image = FileStream::Open(listed_path, Access::kReadExclusive, readers.names);
  // What the original entry holds decides, whatever its name says.
  const bool bitmap_for_tim = HoldsBitmapForTim(*listed_file, image);
  if (bitmap_for_tim) {
    if (const std::optional<std::string> original = TimData(context.SourceStream, entry)) {
      const std::string tim = TimFromListedBmp(*original, image);
      output.Append(tim);
      return tim.size();
    }
  }
  ListedImage listed(image, readers.image_bytes);
  if (!bitmap_for_tim) WarnAboutReplacement(context, readers.source, entry, listed, package_name);
  if (listed.Whole()) {
    output.Append(*listed.Whole());
  } else {
    output.Copy(image, listed.Size());
  }
  return listed.Size();
}

// A rebuild ends at its first error; a check goes on through the section and
// reports each listed file it cannot use, the last one as the error it ends with.
class SectionErrors {
 public:
  explicit SectionErrors(Reporter& report, bool keep_going)
      : report_(report), keep_going_(keep_going) {}

  // Runs one entry's step; false when it failed and the check goes on.
  template <typename Step>
  bool Run(Step&& step) {
    if (!keep_going_) {
      step();
      return true;
    }
    try {
      step();
      return true;
    } catch (const Error& error) {
      if (last_) report_.AddError(last_->what());
      last_.emplace(error);
      return false;
    }
  }

  void ThrowAny() const {
    if (last_) throw *last_;
  }

 private:
  Reporter& report_;
  bool keep_going_;
  std::optional<Error> last_;
};

}  // namespace

void InsertPackage(InsertContext& context) {
  const std::span<const std::string_view> listed = context.Lines;
  const std::string package_name(FileNamePart(context.SourceFile));
  if (!context.SourceStream.IsOpen()) throw CannotOpenFile(context.SourceFile);

  PackageOutput output(context);
  const PackageDirectory directory(context.SourceStream);
  CheckForRebuild(directory, listed.size(), package_name);
  context.Report.ShowProcessing(context.OutputPath);
  context.Report.SetProgress(0);

  context.SourceStream.Seek(0);
  // Entry 0 stays even when its offset leaves no room for it (a directory
  // of no entry): without it the rebuilt file would be no package at all.
  if (output.Writes()) {
    output.Copy(context.SourceStream,
                std::max<std::uint64_t>(directory.DataStart(), PackageEntry::kSize));
  }

  std::uint64_t position = directory.DataStart();
  std::size_t next_file = 0;
  RebuildReaders readers(context.SourceStream);
  SectionErrors errors(context.Report, !context.Writes);
  errors.Run([&] { output.CheckTarget(); });
  for (std::uint32_t k = 0; k < directory.Count(); ++k) {
    context.Report.StopPoint();
    char raw[PackageEntry::kSize];
    directory.ReadRaw(k, raw);
    const PackageEntry entry = PackageEntry::Parse({raw, sizeof raw});
    const std::string_view* listed_file = nullptr;
    if (IsImageEntry(entry) && next_file < listed.size()) listed_file = &listed[next_file++];

    std::uint64_t length = 0;
    if (!errors.Run([&] {
          length = AppendEntryData(context, readers, output, entry, listed_file, package_name);
        })) {
      continue;
    }
    if (position + length > kLargestPackage) {
      throw Error("Package " + package_name +
                  " would grow past 4 GiB, which its offsets cannot "
                  "address; nothing was written");
    }
    output.SetEntry(k, raw, position, length);
    position += length;
  }
  errors.ThrowAny();
  output.Commit();
  context.Report.AddJournalLine("Images inserted to " +
                                std::string(FileNamePart(context.OutputPath)));
}

}  // namespace eitool
