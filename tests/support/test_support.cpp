/*
 * Tests get temporary folders, a record of run events, direct calls of extractors and inserters,
 * and builders for small files. Handler calls share a bench: extraction is given its ResultLog to
 * list files in, while insertion reads LogLines, and nothing here copies one to the other, so a
 * test that replays an extraction fills LogLines itself. The sample project instead goes through a
 * complete run for each format, with its own reporter and output folder.
 */
#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string_view>
#include <tuple>

#include "core/platform/bytes.h"
#include "core/platform/error.h"
#include "core/platform/native_path.h"
#include "core/platform/paths.h"
#include "core/run/processing_run.h"
#include "core/run/replay.h"
#include "core/run/run_outputs.h"

namespace eitool::test {

namespace fs = std::filesystem;

// A folder that did not exist: creating it is what claims the name, so two
// tests (or two test programs) never share one.
TempDir::TempDir() {
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  // Both bounds are inclusive and sizeof counts the closing zero: 36 characters give a size of 37,
  // so the last index is 35.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kAlphabet) - 2);
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "eitool-test-";
    for (int i = 0; i < 10; ++i) name += kAlphabet[pick(device)];
    // False means the name was already there, so another one is tried; other failures throw at
    // once.
    if (fs::create_directory(base / name)) {
      path_ = FromNativePath(base / name);
      return;
    }
  }
  throw std::runtime_error("cannot make a test folder in " + FromNativePath(base));
}

TempDir::~TempDir() {
  // The overload taking an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(ToNativePath(path_), ignored);
}

std::string InLog(std::string_view relative) {
  std::string native(relative);
  for (char& c : native) {
    if (c == '/') c = kPathSeparator;
  }
  return native;
}

std::string InFolder(std::string_view folder, std::string_view relative) {
  return JoinPath(folder, InLog(relative));
}

std::string TempDir::operator/(std::string_view name) const { return InFolder(path_, name); }

std::string TempDir::Write(std::string_view name, const std::string& bytes) const {
  const std::string path = *this / name;
  // The name may hold subfolders, so the parent of the joined path is created rather than just the
  // test's folder.
  fs::create_directories(ToNativePath(path).parent_path());
  samplekit::WriteFile(path, bytes);
  return path;
}

std::vector<std::string> RecordingObserver::Channel(std::string_view prefix) const {
  std::vector<std::string> values;
  for (const std::string& event : events) {
    // Searching backwards from position 0 can match only at the start. For the prefix "total:",
    // the event "total:25" gives "25".
    if (event.rfind(prefix, 0) == 0) values.push_back(event.substr(prefix.size()));
  }
  return values;
}

void Extract(HandlerBench& bench, ExtractFunction extract, const std::string& path,
             ExtractOptions options) {
  // Written as a run's write pass does, replacing whatever is there.
  RunOutputs outputs(bench.WorkDir);
  outputs.StartPass(RunOutputs::Pass::kWrite, bench);
  outputs.GuardReplacements(false);
  ExtractContext context{bench, bench.WorkDir, options, bench.ResultLog, outputs};
  extract(context, path);
}

std::size_t Insert(HandlerBench& bench, const FormatRow& format, std::size_t index) {
  // The views do not own their text, so LogLines must stay unchanged until the inserter returns.
  const std::vector<std::string_view> lines(bench.LogLines.begin(), bench.LogLines.end());
  return RunInserter(format, lines, index,
                     InsertContext{.Report = bench,
                                   .WorkDir = bench.WorkDir,
                                   .SourceFile = bench.SourceFile,
                                   .SourceStream = bench.SourceStream,
                                   .Lines = {},       // set by RunInserter
                                   .OutputPath = {},  // set by RunInserter
                                   .Writes = !bench.CheckOnly()});
}

void ExtractTextAndFontProject(const std::string& folder, const std::vector<std::string>& texts,
                               int atlas_bits) {
  // The sample writer is given paths inside "game", so that folder has to exist first.
  std::filesystem::create_directories(ToNativePath(JoinPath(folder, "game")));
  const samplekit::TextTable table = samplekit::MakeTextTable(texts);
  samplekit::WriteFile(JoinPath(folder, "game/MENU.OFS"), table.offsets);
  samplekit::WriteFile(JoinPath(folder, "game/MENU.bin"), table.block);
  const samplekit::Font font = samplekit::MakeFont(98, 6, 8, atlas_bits);
  samplekit::WriteFile(JoinPath(folder, "game/FONT.TAB"), font.metrics);
  samplekit::WriteFile(JoinPath(folder, "game/FONT.bmp"), font.atlas);
  for (const auto& [format, part, file] :
       {std::tuple{"OFS", "text", "game/MENU.OFS"}, std::tuple{"FNT", "font", "game/FONT.TAB"}}) {
    // Declared before the reporter that refers to it, so it is destroyed after it. Its events are
    // dropped at the end of each round.
    RecordingObserver quiet;
    RunReporter extraction(quiet);
    const std::string output = JoinPath(folder, part);
    std::filesystem::create_directories(ToNativePath(output));
    RunProcess(extraction,
               {{JoinPath(folder, file)}, RunMode::Extract(Format(format)), {}, output});
  }
}

const FormatRow& Format(std::string_view log_name) {
  const FormatRow* row = FormatByLogName(log_name);
  // Throwing here makes a misspelt name fail the test with that name in the message, instead of
  // dereferencing a null row.
  if (row == nullptr) throw std::invalid_argument("no such format: " + std::string(log_name));
  return *row;
}

std::string Bytes(std::initializer_list<unsigned> values) {
  std::string result;
  // Only the low eight bits are kept, so 0x1FF would become the byte 0xFF.
  for (const unsigned value : values) result += static_cast<char>(value);
  return result;
}

std::string U16(std::uint16_t value) {
  unsigned char bytes[2];
  WriteU16LE(bytes, value);
  // The length is given because zero bytes are part of the value: U16(1) is 01 00, which a
  // zero-terminated read would cut to one byte.
  return std::string(reinterpret_cast<char*>(bytes), 2);
}

std::string U32(std::uint32_t value) {
  unsigned char bytes[4];
  WriteU32LE(bytes, value);
  return std::string(reinterpret_cast<char*>(bytes), 4);
}

std::string MessageOf(const std::function<void()>& action) {
  try {
    // Exceptions other than Error pass through to the test, so they are not mistaken for "(no
    // error)".
    action();
  } catch (const Error& error) {
    return error.what();
  }
  return "(no error)";
}

std::string SharedTestData() {
  for (const char* candidate :
       {EITOOL_SOURCE_DIR "/../shared/testdata", EITOOL_SOURCE_DIR "/../../shared/testdata"}) {
    // With an error code, a candidate that cannot be examined counts as absent and the next one is
    // tried.
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return fs::path(candidate).lexically_normal().string();
  }
  return {};
}

bool InCi() {
  const char* ci = std::getenv("CI");
  // The null check comes first because a string_view cannot be built from a null pointer. Other
  // values, such as "1", do not count.
  return ci != nullptr && std::string_view(ci) == "true";
}

std::vector<std::string> ExtensionsOf(std::string_view patterns) {
  std::vector<std::string> extensions;
  while (!patterns.empty()) {
    const std::size_t end = patterns.find(';');
    // Skips the leading "*" of each pattern. In "*.mtd;*.mad" the first ";" is at 5, so 4
    // characters from 1 give ".mtd"; the last pattern has no ";" and runs to the end.
    extensions.emplace_back(patterns.substr(1, end == std::string_view::npos ? end : end - 1));
    patterns = end == std::string_view::npos ? std::string_view() : patterns.substr(end + 1);
  }
  return extensions;
}

}  // namespace eitool::test
