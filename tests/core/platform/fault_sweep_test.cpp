// Fails every step of a write in turn and checks that each failure leaves
// either the earlier files or the new ones, complete, and nothing else.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/platform/error.h"
#include "core/platform/fault_injection.h"
#include "core/platform/file_stream.h"
#include "core/platform/output_file.h"
#include "support/test_files.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // name -> bytes

// Takes in whatever lies directly in the folder, so a temporary file left behind shows up as an
// extra name and makes the map differ from the expected one.
Files FilesIn(const std::string& folder) {
  Files files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // A directory gets a placeholder instead of being read, so a stray one is reported as a
    // difference.
    files[name] = entry.is_regular_file() ? test::ReadFile(entry.path().string()) : "(not a file)";
  }
  return files;
}

// Empties the folder before writing, so leftovers of one failed step are not counted against the
// next.
void Reset(const test::TempDir& dir, const Files& files) {
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path()))
    fs::remove_all(entry.path());
  for (const auto& [name, bytes] : files) dir.Write(name, bytes);
}

// Each file is put after a leading space, so callers append the result straight after a colon.
// Contents are cut to 20 bytes for the message only; the comparison in SweepFailures uses them
// whole.
std::string Describe(const Files& files) {
  std::string text;
  for (const auto& [name, bytes] : files) text += " " + name + "=\"" + bytes.substr(0, 20) + "\"";
  return text.empty() ? " (empty)" : text;
}

// Runs `write` with each of its file operations failing in turn. Returns what
// went wrong: a failure that left anything but exactly the earlier files, a
// success that left anything but exactly the new ones.
std::vector<std::string> SweepFailures(const test::TempDir& dir, const Files& before,
                                       const Files& after, int error_number,
                                       const std::function<void()>& write) {
  std::vector<std::string> problems;
  Reset(dir, before);
  // Zero makes no operation fail. This first run counts the steps, and that count bounds the loop
  // below.
  testing::FailNthFileOperation(0, 0);
  write();
  const int steps = testing::FileOperationsSoFar();
  if (FilesIn(dir.Path()) != after)
    problems.push_back("without failures:" + Describe(FilesIn(dir.Path())));
  // With no steps the loop would not run once, and the sweep would pass without having tested
  // anything.
  if (steps == 0) problems.push_back("no file operation was counted");
  for (int n = 1; n <= steps; ++n) {
    Reset(dir, before);
    // Armed only after Reset, so that the failure falls in `write` and not in the preparation of
    // the folder.
    testing::FailNthFileOperation(n, error_number);
    bool failed = false;
    try {
      // Only Error counts as a reported failure; any other exception leaves the sweep and fails
      // the test.
      write();
    } catch (const Error&) {
      failed = true;
    }
    // Disarmed before the folder is read back, so a step number that was not reached cannot
    // disturb what follows.
    testing::FailNthFileOperation(0, 0);
    const Files left = FilesIn(dir.Path());
    // The outcome decides which state is right: after a throw the earlier files, after a normal
    // return the new ones. A step whose failure `write` absorbs is therefore accepted only if the
    // new files are complete.
    if (left != (failed ? before : after)) {
      problems.push_back("step " + std::to_string(n) + " of " + std::to_string(steps) +
                         (failed ? " failed, left:" : " passed, left:") + Describe(left));
    }
  }
  return problems;
}

// For "new offsets", 11 bytes, half is 5: "new o" goes out first, then "ffsets" at offset 5.
void WritePieces(OutputFile& output, const std::string& bytes) {
  // Several writes, so a failure can come in the middle of a file.
  const std::size_t half = bytes.size() / 2;
  output.Stream().Write(bytes.data(), half);
  output.Stream().WriteAt(half, bytes.data() + half, bytes.size() - half);
}

// `before` and `after` describe the whole folder, not just the files written. `write` takes the
// folder as an argument because the scenarios are built before their folders exist.
struct Scenario {
  const char* what;
  Files before;
  Files after;
  std::function<void(const test::TempDir&)> write;
};

std::vector<Scenario> Scenarios(const std::string& source) {
  const auto pair = [](const test::TempDir& dir) {
    OutputFile offsets = OutputFile::Create(dir / "MENU.OFS");
    OutputFile block = OutputFile::Create(dir / "MENU.BIN");
    WritePieces(offsets, "new offsets");
    WritePieces(block, "new strings");
    // Both outputs are fully written before either is committed, so a failed write in the second
    // still finds the first uncommitted.
    OutputFile::CommitAll({&offsets, &block});
  };
  return {
      {"a pair over an earlier pair",
       {{"MENU.OFS", "old offsets"}, {"MENU.BIN", "old strings"}},
       {{"MENU.OFS", "new offsets"}, {"MENU.BIN", "new strings"}},
       pair},
      {"a pair, one of them new",
       {{"MENU.OFS", "old offsets"}},
       {{"MENU.OFS", "new offsets"}, {"MENU.BIN", "new strings"}},
       pair},
      {"a pair of whole files",
       {{"MENU.OFS", "old offsets"}, {"MENU.BIN", "old strings"}},
       {{"MENU.OFS", "new offsets"}, {"MENU.BIN", "new strings"}},
       [](const test::TempDir& dir) {
         WriteWholeFiles({{dir / "MENU.OFS", "new offsets"}, {dir / "MENU.BIN", "new strings"}});
       }},
      {"one output over an earlier file",
       {{"LOGO.TIM", "old image"}},
       {{"LOGO.TIM", "new image"}},
       [](const test::TempDir& dir) {
         OutputFile image = OutputFile::Create(dir / "LOGO.TIM");
         WritePieces(image, "new image");
         image.Commit();
       }},
      {"one new output copied from a source",
       {},
       {{"LOGO.TIM", "copied image"}},
       [source](const test::TempDir& dir) {
         // The lambda holds its own copy of the path, so it does not depend on the lifetime of the
         // argument to Scenarios.
         FileStream from = FileStream::Open(source, Access::kReadExclusive);
         OutputFile image = OutputFile::Create(dir / "LOGO.TIM");
         CopyBytes(from, image.Stream(), from.Size());
         image.Commit();
       }},
  };
}

TEST(FaultSweep, EveryFailedStepLeavesTheEarlierFilesOrTheNewOnesAndNothingElse) {
  // The source has a folder of its own: in the swept one, Reset would delete it and FilesIn would
  // list it.
  test::TempDir sources;
  const std::string source = sources.Write("DATA.MTD", "copied image");
  for (const int error_number : {ENOSPC, EIO}) {
    for (const Scenario& s : Scenarios(source)) {
      test::TempDir dir;
      const std::vector<std::string> problems =
          SweepFailures(dir, s.before, s.after, error_number, [&] { s.write(dir); });
      EXPECT_TRUE(problems.empty()) << s.what << ", errno " << error_number << ":\n"
                                    << ::testing::PrintToString(problems);
    }
  }
}

// The sweep above is only worth something if it catches a writer that
// writes in place: this one truncates the files and rewrites them.
TEST(FaultSweep, CatchesAWriterThatWritesInPlace) {
  const auto in_place = [](const test::TempDir& dir) {
    for (const char* name : {"MENU.OFS", "MENU.BIN"}) {
      const int descriptor = test::OpenForRewrite(dir / name);
      FileStream stream = FileStream::Adopt(descriptor, dir / name);
      stream.Write("new ", 4);
      // Both names are 8 characters long, so the files end as "new MENU.OFS" and "new MENU.BIN",
      // just as `after` expects.
      stream.Write(name, 8);
    }
  };
  test::TempDir dir;
  const std::vector<std::string> problems =
      SweepFailures(dir, {{"MENU.OFS", "old offsets"}, {"MENU.BIN", "old strings"}},
                    {{"MENU.OFS", "new MENU.OFS"}, {"MENU.BIN", "new MENU.BIN"}}, ENOSPC,
                    [&] { in_place(dir); });
  // Two files with two writes each make four failing steps, and each leaves a truncated or
  // half-written file. The run without failures matches `after` and adds no problem.
  EXPECT_EQ(problems.size(), 4u) << ::testing::PrintToString(problems);
}

}  // namespace
}  // namespace eitool
