#include "core/run/replay.h"

#include <algorithm>
#include <deque>
#include <map>
#include <span>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/platform/size_limits.h"
#include "core/platform/utf8.h"
#include "core/project/log_files.h"

namespace eitool {

namespace {

// The index after the lines an inserter of `format` takes from `index` on.
std::size_t EndOfSection(std::span<const std::string_view> lines, const FormatRow& format,
                         std::size_t index) {
  if (index >= lines.size()) return index;
  return format.Takes == InserterTakes::kSection ? SectionEnd(lines, index) : index + 1;
}

}  // namespace

std::size_t RunInserter(const FormatRow& format, std::span<const std::string_view> lines,
                        std::size_t index, InsertContext context) {
  // A package source on the log's last line has nothing to rebuild from;
  // the one line a text or font needs must be there.
  if (index >= lines.size()) {
    if (format.Takes == InserterTakes::kSection) return index;
    throw ListIndexOutOfBounds(static_cast<long long>(index));
  }
  const std::size_t end = EndOfSection(lines, format, index);
  context.Lines = lines.subspan(index, end - index);
  context.OutputPath = JoinPath(context.WorkDir, FileNamePart(context.SourceFile));
  format.Insert(context);
  return end;
}

namespace {

// The names of the known formats, for the messages about unknown ones.
std::string KnownFormats() {
  std::string known;
  for (const FormatRow& row : Formats())
    known += (known.empty() ? "" : ", ") + std::string(row.LogName);
  return known;
}

int TotalForLine(std::size_t i, std::size_t count) {
  // A log of one line has nothing to divide by: it is done once that line is.
  if (count <= 1) return 100;
  return static_cast<int>(static_cast<long long>(i) * 100 / static_cast<long long>(count - 1));
}

// The replay of one project log: the format in force and the source in hand
// as its lines are examined one after the other.
class Replay {
 public:
  Replay(RunReporter& reporter, const std::string& work_dir, const std::string& path,
         ReplayTally& tally, InsertedData* inserted)
      : reporter_(reporter),
        work_dir_(work_dir),
        path_(path),
        log_file_(ResolveAgainst(work_dir, path)),
        tally_(tally),
        inserted_(inserted) {}

  void Run();

 private:
  std::size_t ExamineLine(std::size_t i);
  std::size_t DispatchSource(const std::string& source, std::size_t i);
  void OpenSource(const std::string& source);
  void ResolveListedFiles();
  void WarnNoFormat(std::string_view source);
  void WarnOfFalseTags();
  void RefuseLogThatRebuildsNothing();

  RunReporter& reporter_;
  const std::string& work_dir_;
  const std::string& path_;     ///< the log as the list names it
  const std::string log_file_;  ///< resolved against the working folder
  ReplayTally& tally_;
  InsertedData* inserted_;
  std::string text_;                     ///< the log's contents
  std::vector<std::string_view> lines_;  ///< its lines, views into text_ or resolved_
  std::deque<std::string> resolved_;     ///< the files its lines name, where they are
  const FormatRow* format_ = nullptr;    ///< the format in force; none before a known "#Format:"
  std::string format_name_;              ///< the name the last "#Format:" line gave, known or not
  std::string source_file_;              ///< the last "#Source:" path, resolved
  FileStream source_stream_;             ///< open on source_file_ while its section is rebuilt
  bool rebuilds_ = false;                ///< a source was handed to an inserter
};

void Replay::OpenSource(const std::string& source) {
  source_stream_.Close();
  source_file_ = ResolveAgainst(work_dir_, source);
  tally_.source_in_hand = source_file_;
  // The rebuilt file takes the source's name, and a path ending in "/..",
  // "/." or "/" has none (each system would resolve it its own way).
  const std::string_view name = FileNamePart(source_file_);
  if (name.empty() || name == "." || name == "..") {
    throw Error("Cannot open file " + source_file_ +
                ": the \"#Source:\" path names a folder, not a file");
  }
  if (FindExistingIgnoringCase(source_file_)) {
    // Read-only, and still held against every other open while it is read.
    source_stream_ = FileStream::Open(source_file_, Access::kReadExclusive);
  }
}

// The lines that name files are handed on as the files they name: those
// inside the log's folder are found relative to it, wherever it now is.
void Replay::ResolveListedFiles() {
  const LogFiles files(log_file_, lines_, work_dir_);
  if (files.MovedFrom()) {
    reporter_.AddJournalLineEvenInCheck(std::string(FileNamePart(path_)) + " was written in " +
                                        *files.MovedFrom() +
                                        "; the files it lists there are read from its "
                                        "own folder, " +
                                        std::string(FolderPart(log_file_)) + ".");
  }
  for (std::string_view& line : lines_) {
    if (TagOf(line) != LogTag::kNone || FirstWord(line).empty()) continue;
    std::string file = files.Resolve(line);
    if (file == line) continue;
    line = resolved_.emplace_back(std::move(file));
  }
}

// A "#Source:" line that no known format comes before is passed over; the
// translator is told, since it is mostly a misspelt "#Format:" line.
void Replay::WarnNoFormat(std::string_view source) {
  const std::string game(FileNamePart(source));
  if (format_name_.empty()) {
    reporter_.AddWarning(game +
                         " is not rebuilt: no \"#Format:\" line with a known format name "
                         "comes before its \"#Source:\" line");
    return;
  }
  reporter_.AddWarning(game + " is not rebuilt: its format \"" + QuotedForMessage(format_name_) +
                       "\" is none of " + KnownFormats());
}

// Opens the source of a "#Source:" line and hands its section to the
// inserter of the format in force; returns the index of the next line to
// examine. A check reports what goes wrong and goes on after the section.
std::size_t Replay::DispatchSource(const std::string& source, std::size_t i) {
  const std::size_t next = format_ == nullptr ? i + 1 : EndOfSection(lines_, *format_, i + 1);
  if (format_ != nullptr) rebuilds_ = true;
  try {
    OpenSource(source);
    reporter_.ShowProcessing(source);
    if (format_ == nullptr) {
      WarnNoFormat(source);
      return i + 1;
    }
    const std::size_t after = RunInserter(*format_, lines_, i + 1,
                                          InsertContext{.Report = reporter_,
                                                        .WorkDir = work_dir_,
                                                        .SourceFile = source_file_,
                                                        .SourceStream = source_stream_,
                                                        .Lines = {},       // set by RunInserter
                                                        .OutputPath = {},  // set by RunInserter
                                                        .Writes = !reporter_.CheckOnly(),
                                                        .LogPath = log_file_,
                                                        .Inserted = inserted_});
    ++tally_.rebuilt_files;
    return after;
  } catch (const Error& error) {
    if (!reporter_.CheckOnly()) throw;
    source_stream_.Close();
    reporter_.ReportCheckError(error.what());
    return next;
  }
}

// Examines line i; returns the index of the next line to examine.
std::size_t Replay::ExamineLine(std::size_t i) {
  const LogTag tag = TagOf(lines_[i]);
  if (tag == LogTag::kNone) return i + 1;

  const std::string rest = CutTag(lines_[i], tag);
  switch (tag) {
    case LogTag::kFormat:
      format_name_ = FirstWord(rest);
      format_ = FormatByLogName(format_name_);
      return i + 1;
    case LogTag::kSource:
      reporter_.SetProblemPlace(path_, i + 1, std::string(FileNamePart(rest)));
      return DispatchSource(rest, i);
    default:
      return i + 1;
  }
}

// A line that was meant as a tag and is none is read as a file path or not
// at all; the translator is told where it is before anything is rebuilt.
void Replay::WarnOfFalseTags() {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    if (!LooksLikeTag(line)) continue;
    reporter_.SetProblemPlace(path_, i + 1, {});
    const std::string where = reporter_.CheckOnly() ? ""
                                                    : std::string(FileNamePart(path_)) + ", line " +
                                                          std::to_string(i + 1) + ": ";
    reporter_.AddWarning(where + "\"" + QuotedForMessage(FirstWord(line)) +
                         "\" looks like a tag but is none (a tag is \"#Format:\", \"#Source:\" or "
                         "\"#Target\", then a blank); the line is not read as one");
  }
}

// A log that hands nothing to any inserter writes nothing: a wrong file, or
// one whose "#Format:" lines are all misspelt.
void Replay::RefuseLogThatRebuildsNothing() {
  const std::string message = path_ +
                              " rebuilds nothing: no \"#Source:\" line follows a "
                              "\"#Format:\" line of a known format (" +
                              KnownFormats() + ")";
  if (!reporter_.CheckOnly()) throw Error(message);
  reporter_.SetProblemPlace(path_, 0, {});
  reporter_.ReportCheckError(message);
}

void Replay::Run() {
  reporter_.SetProblemPlace(path_, 0, {});
  try {
    lines_ = LoadProjectLineViews(log_file_, kLogLimit, text_);
  } catch (const Error& error) {
    if (!reporter_.CheckOnly()) throw;
    reporter_.ReportCheckError(error.what());
    return;
  }
  reporter_.ShowProcessing(path_);
  reporter_.SetTotal(0);
  WarnOfFalseTags();
  ResolveListedFiles();

  std::size_t i = 0;
  while (i < lines_.size()) {
    reporter_.ShowProcessing(path_);
    reporter_.SetTotal(TotalForLine(i, lines_.size()));
    const std::size_t next = ExamineLine(i);
    source_stream_.Close();
    reporter_.AdvanceProgress();
    if (reporter_.StopRequested() && next < lines_.size()) {
      reporter_.MarkStopped();
      return;
    }
    i = next;
  }
  if (!rebuilds_) RefuseLogThatRebuildsNothing();
}

}  // namespace

namespace {

// A "#Source:" line that the replay hands to an inserter.
struct RebuiltSource {
  std::string log;     ///< as the list names it
  std::size_t line;    ///< from 1
  std::string source;  ///< the path after the tag
};

// The "#Source:" lines of a log that the replay hands to an inserter, found
// as the replay walks the log: the format in force, and the lines each
// inserter takes.
std::vector<RebuiltSource> SourcesRebuilt(const std::string& log,
                                          std::span<const std::string_view> lines) {
  std::vector<RebuiltSource> rebuilt;
  const FormatRow* format = nullptr;
  std::size_t i = 0;
  while (i < lines.size()) {
    const LogTag tag = TagOf(lines[i]);
    if (tag == LogTag::kFormat) format = FormatByLogName(FirstWord(CutTag(lines[i], tag)));
    if (tag != LogTag::kSource || format == nullptr) {
      ++i;
      continue;
    }
    rebuilt.push_back({log, i + 1, CutTag(lines[i], tag)});
    i = std::max(EndOfSection(lines, *format, i + 1), i + 1);
  }
  return rebuilt;
}

std::string WhereNamed(const RebuiltSource& rebuilt) {
  return rebuilt.source + " (" + rebuilt.log + ", line " + std::to_string(rebuilt.line) + ")";
}

}  // namespace

void RefuseOutputsWrittenTwice(RunReporter& reporter, const std::string& work_dir,
                               const std::vector<std::string>& logs) {
  std::map<std::string, RebuiltSource> first_by_output;  // folded output name
  for (const std::string& log : logs) {
    std::string text;
    std::vector<std::string_view> lines;
    try {
      lines = LoadProjectLineViews(ResolveAgainst(work_dir, log), kLogLimit, text);
    } catch (const Error&) {
      continue;  // the replay reports it
    }
    for (RebuiltSource& rebuilt : SourcesRebuilt(log, lines)) {
      const std::string output = JoinPath(work_dir, FileNamePart(rebuilt.source));
      const auto [first, added] = first_by_output.try_emplace(FoldedName(output), rebuilt);
      if (added) continue;
      const std::string message =
          "Two sources would be rebuilt into one file, " + output + ": " +
          WhereNamed(first->second) + " and " + WhereNamed(rebuilt) +
          "; one insertion writes each file once (insert them into two working folders, or "
          "take one out of the logs). Nothing was written";
      if (!reporter.CheckOnly()) throw Error(message);
      reporter.SetProblemPlace(rebuilt.log, rebuilt.line,
                               std::string(FileNamePart(rebuilt.source)));
      reporter.ReportCheckError(message);
    }
  }
}

void ProcessLog(RunReporter& reporter, const std::string& work_dir, const std::string& path,
                ReplayTally& tally, InsertedData* inserted) {
  Replay(reporter, work_dir, path, tally, inserted).Run();
}

}  // namespace eitool
