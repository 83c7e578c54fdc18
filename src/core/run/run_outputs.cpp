/*
 * Decides where the files of an extraction go and what becomes of their bytes. StartPass selects
 * the mode, Claim turns a wanted name into a path of its own, and Create returns the sink for that
 * path. In the compare pass the sink measures the bytes against a file already there and its
 * Commit reports the verdict through NoteCompared. In the write pass the sink fills an output
 * file, and Create may consult those verdicts before it replaces anything, so the compare pass has
 * to come first.
 */
#include "core/run/run_outputs.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/file_system.h"
#include "core/platform/native_path.h"
#include "core/platform/output_file.h"
#include "core/platform/paths.h"

namespace eitool {

namespace {

constexpr std::size_t kCompareChunk = std::size_t{1} << 20;

// The first pass's output where no file is there yet: nothing to compare.
class UnneededOutput : public ExtractOutput {
 public:
  bool WantsBytes() const override { return false; }
  void Write(std::string_view) override {}
  void CopyFrom(FileStream&, std::uint64_t, std::uint64_t, const std::function<void()>&) override {}
  // Records no verdict, so a file that turns up at this path before the write pass counts as
  // unverified there.
  void Commit() override {}
};

// The second pass's output: an atomic file.
class WrittenOutput : public ExtractOutput {
 public:
  explicit WrittenOutput(OutputFile file) : file_(std::move(file)) {}
  bool WantsBytes() const override { return true; }
  void Write(std::string_view bytes) override { file_.Stream().Write(bytes.data(), bytes.size()); }
  void CopyFrom(FileStream& from, std::uint64_t offset, std::uint64_t count,
                const std::function<void()>& between_chunks) override {
    from.Seek(offset);
    CopyBytes(from, file_.Stream(), count, between_chunks);
  }
  void Commit() override { file_.Commit(); }

 private:
  OutputFile file_;
};

}  // namespace

// The first pass's output where a file is there: the bytes are compared
// with it as they come, a piece at a time.
class ComparedOutput : public ExtractOutput {
 public:
  ComparedOutput(RunOutputs& outputs, std::string existing, FileStream file)
      : outputs_(outputs),
        existing_(std::move(existing)),
        file_(std::move(file)),
        size_(file_.Size()) {}

  // Stays true even after a mismatch; Write and CopyFrom then do nothing.
  bool WantsBytes() const override { return true; }

  void Write(std::string_view bytes) override {
    if (!same_) return;
    // position_ never exceeds size_, so the subtraction cannot wrap. With 10 bytes on disk and 8
    // matched, a write of 3 exceeds the 2 left and settles the matter without a read.
    if (bytes.size() > size_ - position_) {
      same_ = false;
      return;
    }
    buffer_.resize(bytes.size());
    file_.ReadAt(position_, buffer_.data(), buffer_.size());
    position_ += bytes.size();
    same_ = std::equal(bytes.begin(), bytes.end(), buffer_.begin());
  }

  void CopyFrom(FileStream& from, std::uint64_t offset, std::uint64_t count,
                const std::function<void()>& between_chunks) override {
    std::string chunk;
    for (bool first = true; count > 0 && same_; first = false) {
      // Runs between pieces only: not before the first, nor after the last or a mismatch.
      if (!first) between_chunks();
      chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, kCompareChunk)));
      from.ReadAt(offset, chunk.data(), chunk.size());
      Write(chunk);
      offset += chunk.size();
      count -= chunk.size();
    }
  }

  // Matching bytes are not enough: an existing file longer than the output leaves position_ short
  // of size_ and counts as different.
  void Commit() override { outputs_.NoteCompared(existing_, same_ && position_ == size_); }

 private:
  RunOutputs& outputs_;
  std::string existing_;
  FileStream file_;
  // Declared after file_, because its initialiser asks the already moved-in file_ for the size.
  std::uint64_t size_;
  std::uint64_t position_ = 0;
  bool same_ = true;
  std::string buffer_;
};

void RunOutputs::Reserve(std::string_view path) { reserved_.insert(FoldedName(path)); }

// Claims start afresh, so a pass that asks for the same names in the same order gets the same
// paths again. Reserved names and the comparison verdicts are kept.
void RunOutputs::StartPass(Pass pass, Reporter& report) {
  pass_ = pass;
  report_ = &report;
  claimed_.Clear();
  lookup_ = CaseLookup();
}

// Number 1 adds no suffix: stem "A" with rest ".bmp" tries "A.bmp", then "A~2.bmp", "A~3.bmp" and
// so on until a name is free.
std::string RunOutputs::Claim(std::string_view folder, std::string_view stem, std::string_view rest,
                              int first) {
  first = std::max(first, 1);
  // Made for each of thousands of images: the path is built in one string.
  const auto path_numbered = [&](int number) {
    const std::string suffix = number != 1 ? "~" + std::to_string(number) : std::string();
    std::string path;
    path.reserve(folder.size() + 1 + stem.size() + suffix.size() + rest.size());
    path += folder;
    AppendToPath(path, stem);
    path += suffix;
    path += rest;
    return path;
  };
  for (int number = first;; ++number) {
    std::string path = path_numbered(number);
    FoldNameInto(folded_, path);
    // Insert both tests and takes the name. The folded form is what is compared, so names
    // differing only in case collide.
    if (reserved_.contains(folded_) || !claimed_.Insert(folded_).second) continue;
    if (number > first) {
      report_->AddWarning(Shown(path_numbered(first)) +
                          " is the name of another output of this run, or of a file that "
                          "result.log keeps from an earlier extraction; it is written as " +
                          Shown(path));
    }
    return path;
  }
}

void RunOutputs::MakeFolder(const std::string& folder) {
  if (pass_ == Pass::kCompare || lookup_.FindExisting(folder)) return;
  std::error_code ignored;  // a failure shows as "Cannot create file" on the first output
  std::filesystem::create_directory(ToNativePath(folder), ignored);
  // Starts a new lookup, so that no answer from before the folder was made is relied on.
  lookup_ = CaseLookup();
}

std::unique_ptr<ExtractOutput> RunOutputs::Create(const std::string& path) {
  const std::optional<std::string> existing = lookup_.FindExisting(path);
  if (pass_ == Pass::kWrite) {
    // A folder of the name is refused by the output itself, with its own message.
    if (guard_replacements_ && existing && !system::IsFolder(*existing) &&
        !same_.contains(FoldedName(*existing))) {
      throw CannotCreateFile(path,
                             "it was not there, or differed from what this extraction "
                             "writes, when the extraction looked before writing; it is "
                             "left as it is");
    }
    return std::make_unique<WrittenOutput>(OutputFile::Create(path, lookup_));
  }
  if (!existing) return std::make_unique<UnneededOutput>();
  try {
    FileStream file = FileStream::Open(*existing, Access::kReadShared);
    return std::make_unique<ComparedOutput>(*this, *existing, std::move(file));
  } catch (const Error&) {
    // A folder, or a file nobody may read: the write pass reports it.
    return std::make_unique<UnneededOutput>();
  }
}

// Goes straight to disk in either pass, without a claim or the replacement guard.
void RunOutputs::WriteOwnFile(const std::string& path, std::string_view bytes) {
  OutputFile output = OutputFile::Create(path, lookup_);
  output.Stream().Write(bytes.data(), bytes.size());
  output.Commit();
}

void RunOutputs::NoteCompared(const std::string& existing, bool same) {
  if (same) {
    same_.insert(FoldedName(existing));
  } else {
    differing_.push_back(Shown(existing));
  }
}

std::string RunOutputs::Shown(std::string_view path) const {
  // The character after the prefix must be a separator unless the folder itself ends in one: with
  // "C:/game", the path "C:/game2/a" is shown whole.
  if (!work_dir_.empty() && path.size() > work_dir_.size() && path.starts_with(work_dir_) &&
      (IsPathSeparator(path[work_dir_.size()]) || IsPathSeparator(work_dir_.back()))) {
    std::string_view rest = path.substr(work_dir_.size());
    while (!rest.empty() && IsPathSeparator(rest.front())) rest.remove_prefix(1);
    return std::string(rest);
  }
  return std::string(path);
}

}  // namespace eitool
