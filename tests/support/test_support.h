#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/formats/format_table.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/run/observer.h"
#include "core/run/run_reporter.h"
#include "samplegen/sample_kit.h"

namespace eitool::test {

/// A fresh folder for one test, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  /// Path() joined with `name`, whose "/" become the system's separator.
  std::string operator/(std::string_view name) const;
  /// Writes a file inside the folder (creating its folders) and returns its path.
  std::string Write(std::string_view name, const std::string& bytes) const;

 private:
  std::string path_;
};

/// Every observer call as one line of text, in order: "status:Processing X...",
/// "progress:33", "total:25", "result:LOGO.TIM extracted.", ...
class RecordingObserver : public RunObserver {
 public:
  void JournalCleared() override { events.push_back("cleared"); }
  void StatusChanged(std::string_view text) override {
    events.push_back("status:" + std::string(text));
  }
  void ProgressChanged(int position) override {
    events.push_back("progress:" + std::to_string(position));
  }
  void TotalChanged(int position) override {
    events.push_back("total:" + std::to_string(position));
  }
  void JournalLineAdded(std::string_view line) override {
    events.push_back("result:" + std::string(line));
  }
  void FileStarted() override { events.push_back("file-started"); }
  void FileFinished() override { events.push_back("file-finished"); }
  void ExtractedCleared() override { events.push_back("extracted-cleared"); }

  /// The events of one channel, by prefix ("total:", "progress:", "result:").
  std::vector<std::string> Channel(std::string_view prefix) const;

  std::vector<std::string> events;
};

/// `folder` joined with `relative`, whose "/" become the system's separator:
/// a path spelt as the tool itself spells it.
std::string InFolder(std::string_view folder, std::string_view relative);

/// A file of the working folder as result.log names it: relative to the
/// log's folder, with the system's separator.
std::string InLog(std::string_view relative);

/// What a run gives a format's handlers, laid out for tests that call them
/// directly: the run's reporter, the working folder, the list of files an
/// extraction wrote, and the lines and source a replay hands an inserter.
/// The names are those of the handlers' contexts.
struct HandlerBench : RunReporter {
  using RunReporter::RunReporter;

  std::string WorkDir;
  Lines ResultLog;          ///< what the extractions wrote
  Lines LogLines;           ///< the lines a replay would hand on
  std::string SourceFile;   ///< the "#Source:" path
  FileStream SourceStream;  ///< open on SourceFile, when the test opens it
};

/// Calls an extractor as a run does: reporting to `bench`, writing into
/// `bench.WorkDir` and listing what it wrote in `bench.ResultLog`.
void Extract(HandlerBench& bench, ExtractFunction extract, const std::string& path,
             ExtractOptions options = {});

/// Hands `bench.LogLines` from `index` on to the inserter of `format` as a
/// replay does (RunInserter), for the source `bench.SourceFile`; returns
/// the index of the next line. In a check (bench.StartRun(true)) nothing is
/// written.
std::size_t Insert(HandlerBench& bench, const FormatRow& format, std::size_t index);

/// A project of one text table (game/MENU.OFS holding `texts`) and one font
/// (game/FONT.TAB: 98 glyphs of 6 x 8 in an atlas of `atlas_bits` bits),
/// extracted into `folder`/text and `folder`/font as a translator has it
/// before translating; the logs are text/result.log and font/result.log.
void ExtractTextAndFontProject(const std::string& folder, const std::vector<std::string>& texts,
                               int atlas_bits = 8);

/// The table's row of a log format name ("PAK", "OFS", "FNT").
const FormatRow& Format(std::string_view log_name);

/// Bytes given as numbers, for hand-made files.
std::string Bytes(std::initializer_list<unsigned> values);
/// A 16- or 32-bit value as the little-endian bytes a game file stores.
std::string U16(std::uint16_t value);
std::string U32(std::uint32_t value);

/// The message of the Error that `action` raises, or "(no error)".
std::string MessageOf(const std::function<void()>& action);

/// Reads a whole file (test helper; fails the test through an exception).
inline std::string ReadFile(const std::string& path) { return samplekit::ReadFile(path); }

/// The folder of the public test files, or empty when it is not there.
std::string SharedTestData();

/// Whether the tests run in CI (CI=true), which always has the public test
/// files and the tools the scripts install.
bool InCi();

/// Skips a test whose public test files are not there, except in CI, where
/// their absence is a fault of the set-up and fails the test.
#define NEED_SHARED_TEST_DATA(found)                                        \
  do {                                                                      \
    if (!(found)) {                                                         \
      if (::eitool::test::InCi())                                           \
        FAIL() << "the public test files (../shared/testdata) are missing"; \
      GTEST_SKIP() << "shared test data not present";                       \
    }                                                                       \
  } while (false)

/// The extensions of a dialog's patterns: "*.mtd;*.mad" -> {".mtd", ".mad"}.
std::vector<std::string> ExtensionsOf(std::string_view patterns);

}  // namespace eitool::test
