// Fails every file operation of whole runs in turn (the extraction and the
// rebuild of each format) and checks what each failure leaves on disk:
// every output complete, old or new, pairs never mixed, no working file,
// the sources untouched, and a result.log that tells the truth.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/formats/package/package.h"
#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/fault_injection.h"
#include "core/platform/file_stream.h"
#include "core/platform/lines.h"
#include "core/platform/output_file.h"
#include "core/platform/paths.h"
#include "core/run/processing_run.h"
#include "support/test_files.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // path under the root -> bytes
using Pair = std::pair<std::string, std::string>;

Files FilesUnder(const test::TempDir& root) {
  Files files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.Path())) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root.Path()).generic_string()] =
          test::ReadFile(entry.path().string());
    }
  }
  return files;
}

void Reset(const test::TempDir& root, const Files& files) {
  for (const fs::directory_entry& entry : fs::directory_iterator(root.Path()))
    fs::remove_all(entry.path());
  for (const auto& [name, bytes] : files) root.Write(name, bytes);
}

// One kind of run over a small fixture.
struct Scenario {
  std::string what;
  Files before;               // the sources, and an earlier file of every output's name
  Files after;                // what the run leaves when nothing fails
  std::vector<Pair> pairs;    // outputs that are written together
  std::string log;            // the result.log the run writes; empty for a replay
  std::function<void()> run;  // the run itself; throws Error when it fails
};

enum class Kept { kOld, kNew, kNeither };

class Checker {
 public:
  Checker(const test::TempDir& root, const Scenario& s)
      : root_(root), s_(s), left_(FilesUnder(root)) {}

  std::vector<std::string> Problems(bool completed) {
    CheckNames();
    CheckOutputs(completed);
    CheckPairs();
    CheckLog(completed);
    return std::move(problems_);
  }

 private:
  bool IsOutput(const std::string& name) const {
    return Value(s_.before, name) != Value(s_.after, name);
  }

  static std::optional<std::string> Value(const Files& files, const std::string& name) {
    const auto found = files.find(name);
    return found == files.end() ? std::nullopt : std::optional<std::string>(found->second);
  }

  Kept StateOf(const std::string& name) const {
    const std::optional<std::string> now = Value(left_, name);
    if (now == Value(s_.after, name)) return Kept::kNew;
    if (now == Value(s_.before, name)) return Kept::kOld;
    return Kept::kNeither;
  }

  std::vector<std::string> Outputs() const {
    std::set<std::string> names;
    for (const Files* files : {&s_.before, &s_.after}) {
      for (const auto& [name, bytes] : *files) {
        if (IsOutput(name)) names.insert(name);
      }
    }
    return {names.begin(), names.end()};
  }

  // No working file anywhere, nothing that is neither a source nor an output.
  void CheckNames() {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_.Path())) {
      const std::string name = fs::relative(entry.path(), root_.Path()).generic_string();
      if (IsWorkingFileName(entry.path().filename().string())) {
        problems_.push_back("working file left: " + name);
      } else if (entry.is_regular_file() && !s_.before.contains(name) && !s_.after.contains(name)) {
        problems_.push_back("unexpected file: " + name);
      }
    }
  }

  // Every output old or new, whole; the sources as they were.
  void CheckOutputs(bool completed) {
    for (const auto& [name, bytes] : s_.before) {
      if (!IsOutput(name) && Value(left_, name) != bytes)
        problems_.push_back("source changed: " + name);
    }
    for (const std::string& name : Outputs()) {
      if (name == s_.log) continue;  // see CheckLog
      const Kept kept = StateOf(name);
      if (kept == Kept::kNeither) {
        const std::optional<std::string> now = Value(left_, name);
        problems_.push_back(
            "partial output: " + name + " holds " +
            (now ? std::to_string(now->size()) + " bytes" : std::string("nothing")));
      } else if (completed && kept == Kept::kOld) {
        problems_.push_back("completed run left an earlier file: " + name);
      }
    }
  }

  // Both files of a pair old, or both new.
  void CheckPairs() {
    for (const auto& [first, second] : s_.pairs) {
      if (StateOf(first) != StateOf(second))
        problems_.push_back("mixed pair: " + first + ", " + second);
    }
  }

  // A result.log this run wrote lists exactly the outputs that are new
  // on disk: after a failure, the start of the full log, whole lines. One it
  // left as it was still describes the earlier files, so nothing may be new.
  // When the log itself could not be written after new files were, the
  // earlier one is taken away: no log is better than one that misleads.
  void CheckLog(bool completed) {
    if (s_.log.empty()) return;
    const Kept log = StateOf(s_.log);
    if (completed && log != Kept::kNew)
      problems_.push_back("completed run left an earlier file: " + s_.log);
    std::vector<std::string> fresh;
    std::size_t outputs = 0;
    for (const std::string& name : Outputs()) {
      if (name == s_.log) continue;
      ++outputs;
      if (StateOf(name) == Kept::kNew) fresh.push_back(name);
    }
    if (log == Kept::kOld) {
      if (!fresh.empty()) {
        problems_.push_back("result.log kept its earlier contents while " +
                            std::to_string(fresh.size()) + " of " + std::to_string(outputs) +
                            " outputs are new");
      }
      return;
    }
    const auto written = left_.find(s_.log);
    if (written == left_.end()) {
      if (fresh.empty()) problems_.push_back("partial output: " + s_.log + " is gone");
      return;
    }
    const std::string& text = written->second;
    if (log == Kept::kNeither &&
        (!s_.after.at(s_.log).starts_with(text) || !text.ends_with("\r\n"))) {
      problems_.push_back("partial output: " + s_.log +
                          " is not the start of the full log: " + text);
    }
    // Every source of these fixtures gives files, so a section without
    // any names a source that this run did not finish.
    std::string section;
    std::size_t files_in_section = 0;
    const auto end_section = [&] {
      if (!section.empty() && files_in_section == 0) {
        problems_.push_back("result.log has a section without files: " + section);
      }
      files_in_section = 0;
    };
    std::set<std::string> listed;
    for (const std::string& line : SplitLines(text)) {
      if (line.starts_with("#Format: ")) end_section();
      if (line.starts_with("#Source: ")) section = line;
      if (line.starts_with("#")) continue;
      ++files_in_section;
      // The files of the log's folder are named relative to it.
      const std::string log_folder(FolderPart(root_ / s_.log));
      const std::optional<std::string> found =
          FindExistingIgnoringCase(ResolveAgainst(log_folder, line));
      const std::string name = found ? fs::relative(*found, root_.Path()).generic_string()
                                     : std::string("(missing) ") + line;
      listed.insert(name);
      if (!found || !IsOutput(name) || StateOf(name) != Kept::kNew) {
        problems_.push_back("result.log lists " + name + ", which is not new on disk");
      }
    }
    end_section();
    for (const std::string& name : fresh) {
      if (!listed.contains(name)) problems_.push_back("result.log leaves out the new " + name);
    }
  }

  const test::TempDir& root_;
  const Scenario& s_;
  const Files left_;
  std::vector<std::string> problems_;
};

struct SweepResult {
  int steps = 0;
  std::vector<std::string> problems;
};

// Runs `run` once to count its file operations, then once per operation
// with that one failing, each time from the scenario's starting files.
SweepResult Sweep(const test::TempDir& root, const Scenario& s, int error_number,
                  const std::function<void()>& run) {
  SweepResult result;
  const auto note = [&result](const std::string& when, std::vector<std::string> problems) {
    for (std::string& problem : problems) result.problems.push_back(when + problem);
  };
  Reset(root, s.before);
  testing::FailNthFileOperation(0, 0);
  try {
    run();
  } catch (const std::exception& error) {
    result.problems.push_back(std::string("without failures it threw: ") + error.what());
    return result;
  }
  result.steps = testing::FileOperationsSoFar();
  note("without failures: ", Checker(root, s).Problems(true));
  for (int n = 1; n <= result.steps; ++n) {
    Reset(root, s.before);
    testing::FailNthFileOperation(n, error_number);
    bool completed = false;
    std::string other_error;
    try {
      run();
      completed = true;
    } catch (const Error&) {
    } catch (const std::exception& error) {
      other_error = error.what();
    }
    testing::FailNthFileOperation(0, 0);
    const std::string when = "step " + std::to_string(n) + " of " + std::to_string(result.steps) +
                             (completed ? " (completed): " : " (failed): ");
    if (!other_error.empty())
      result.problems.push_back(when + "ended with a non-Error: " + other_error);
    note(when, Checker(root, s).Problems(completed));
  }
  return result;
}

// ---- The scenarios ----------------------------------------------------------

std::function<void()> RunOf(RunRequest request, std::vector<std::string> folders) {
  return [request = std::move(request), folders = std::move(folders)] {
    for (const std::string& folder : folders) fs::create_directories(folder);
    test::RecordingObserver observer;
    RunReporter state(observer);
    RunProcess(state, request);
  };
}

RunRequest Extraction(const test::TempDir& root, const char* format,
                      const std::vector<const char*>& sources, ExtractOptions options = {}) {
  const FormatRow& row = test::Format(format);
  // Every output has an earlier file of its name, which the run is allowed to replace.
  RunRequest request{{}, RunMode::Extract(row), options, root / "work"};
  request.overwrite = true;
  for (const char* source : sources) request.files.push_back(root / source);
  return request;
}

RunRequest Replay(const test::TempDir& root, const char* into) {
  return {{root / "work/result.log"}, RunMode::ReplayLogs(), {}, root / into};
}

// What a clean run leaves from `sources` alone.
Files RunCleanly(const test::TempDir& root, const Files& sources,
                 const std::function<void()>& run) {
  Reset(root, sources);
  run();
  return FilesUnder(root);
}

// A scenario whose outputs are what a clean run adds to `sources`, each
// present beforehand with earlier contents of its own.
Scenario Prepare(const test::TempDir& root, std::string what, const Files& sources,
                 std::function<void()> run, std::vector<Pair> pairs = {}, std::string log = {}) {
  Scenario s{std::move(what),  sources,        RunCleanly(root, sources, run),
             std::move(pairs), std::move(log), std::move(run)};
  for (const auto& [name, bytes] : s.after) {
    if (!sources.contains(name)) {
      s.before[name] = "earlier " + name;
    } else if (sources.at(name) != bytes) {
      ADD_FAILURE() << s.what << ": a clean run changed its source " << name;
    }
  }
  return s;
}

// The name under which a file ends up, letter case aside.
std::string NameEndingWith(const Files& files, std::string_view ending) {
  for (const auto& [name, bytes] : files) {
    const std::string_view whole(name);
    if (whole.size() >= ending.size() &&
        SameNameIgnoringCase(whole.substr(whole.size() - ending.size()), ending)) {
      return name;
    }
  }
  ADD_FAILURE() << "no file ends with " << ending;
  return {};
}

Files PackageSources() {
  using samplekit::MakeTim;
  return {{"game/DATA.MTD", samplekit::MakePackage({{"LOGO.TIM", MakeTim(4, 8, 2, 0)},
                                                    {"NOTES.DAT", "carried over as it is"},
                                                    {"BACK.TIM", MakeTim(8, 4, 2, 1)},
                                                    {"FACE.TIM", MakeTim(16, 2, 2, 2)}})}};
}

Files TextSources() {
  const samplekit::TextTable table = samplekit::MakeTextTable({"New Game", "Continue", "Quit"});
  return {{"game/MENU.OFS", table.offsets}, {"game/MENU.BIN", table.block}};
}

Files FontSources() {
  // 70 glyphs: the rebuild packs new ones for codes 99 to 102.
  const samplekit::Font font = samplekit::MakeFont(70, 4, 6, 8);
  return {{"game/FONT.TAB", font.metrics}, {"game/FONT.BMP", font.atlas}};
}

const Scenario& Named(const std::vector<Scenario>& scenarios, std::string_view what) {
  const auto found = std::find_if(scenarios.begin(), scenarios.end(),
                                  [&](const Scenario& s) { return s.what == what; });
  if (found == scenarios.end()) throw std::invalid_argument("no scenario " + std::string(what));
  return *found;
}

std::vector<Scenario> Scenarios(const test::TempDir& root) {
  std::vector<Scenario> scenarios;
  const std::vector<std::string> work = {root / "work"};

  for (const bool as_bmp : {false, true}) {
    const std::string how = as_bmp ? " with TIMs as BMPs" : "";
    const std::function<void()> extract = RunOf(
        Extraction(root, "PAK", {"game/DATA.MTD"}, {.Variant = as_bmp ? &kTimAsBmp : nullptr}),
        work);
    scenarios.push_back(Prepare(root, "package extraction" + how, PackageSources(), extract, {},
                                "work/result.log"));
    // The rebuild takes what the extraction gave, one image edited, and
    // replaces an earlier work/DATA.MTD.
    Files extracted = RunCleanly(root, PackageSources(), extract);
    if (!as_bmp)
      extracted[NameEndingWith(extracted, "DATA_BACK.TIM")] = samplekit::MakeTim(8, 4, 2, 5);
    scenarios.push_back(
        Prepare(root, "package rebuild" + how, extracted, RunOf(Replay(root, "work"), work)));
  }

  // Two packages: a failure in the second keeps the first one's files, and
  // result.log then lists those alone.
  Files two_packages = PackageSources();
  two_packages["game/MENU.MAD"] =
      samplekit::MakePackage({{"BACK.TIM", samplekit::MakeTim(4, 4, 2, 3)},
                              {"ICON.TIM", samplekit::MakeTim(16, 2, 1, 4)}});
  scenarios.push_back(
      Prepare(root, "extraction of two packages", two_packages,
              RunOf(Extraction(root, "PAK", {"game/DATA.MTD", "game/MENU.MAD"}), work), {},
              "work/result.log"));

  const std::function<void()> export_text = RunOf(Extraction(root, "OFS", {"game/MENU.OFS"}), work);
  scenarios.push_back(
      Prepare(root, "text export", TextSources(), export_text, {}, "work/result.log"));
  Files exported_text = RunCleanly(root, TextSources(), export_text);
  std::string& text = exported_text[NameEndingWith(exported_text, "work/MENU.TXT")];
  text.replace(text.find("Continue"), 8, "Load a saved game");
  scenarios.push_back(Prepare(root, "text insertion", exported_text,
                              RunOf(Replay(root, "work"), work),
                              {{"work/MENU.OFS", "work/MENU.bin"}}));

  const std::function<void()> export_font = RunOf(Extraction(root, "FNT", {"game/FONT.TAB"}), work);
  scenarios.push_back(
      Prepare(root, "font export", FontSources(), export_font, {}, "work/result.log"));
  // The new atlas cannot go where the sheet is: the rebuild goes to out/.
  scenarios.push_back(Prepare(root, "font rebuild", RunCleanly(root, FontSources(), export_font),
                              RunOf(Replay(root, "out"), {root / "out"}),
                              {{"out/FONT.TAB", "out/FONT.bmp"}}));
  return scenarios;
}

TEST(RunFaultSweep, EveryFailedStepOfEveryRunLeavesWholeOutputsAndTellsTheTruth) {
  test::TempDir root;
  for (const Scenario& s : Scenarios(root)) {
    std::size_t outputs = 0;
    for (const auto& [name, bytes] : s.before)
      outputs += s.after.contains(name) && s.after.at(name) != bytes;
    EXPECT_GE(outputs, 1u) << s.what;
    for (const auto& [first, second] : s.pairs) {
      EXPECT_TRUE(s.before.contains(first) && s.before.contains(second))
          << s.what << ": the earlier pair";
    }
    for (const int error_number : {ENOSPC, EIO}) {
      const SweepResult result = Sweep(root, s, error_number, s.run);
      std::cout << "[ sweep    ] " << s.what << ", errno " << error_number << ": " << result.steps
                << " steps\n";
      // Each output takes a lock, a temporary, a write and a rename at least.
      EXPECT_GE(result.steps, 4 * static_cast<int>(outputs)) << s.what;
      EXPECT_TRUE(result.problems.empty()) << s.what << ", errno " << error_number << ":\n"
                                           << ::testing::PrintToString(result.problems);
    }
  }
}

// ---- The checker catches wrong runs ----------------------------------------------

// Writes a file where it stands, in two pieces, as a careless tool would.
void WriteInPlace(const std::string& path, const std::string& bytes) {
  const int descriptor = test::OpenForRewrite(path);
  FileStream stream = FileStream::Adopt(descriptor, path);
  const std::size_t half = bytes.size() / 2;
  stream.Write(bytes.data(), half);
  stream.Write(bytes.data() + half, bytes.size() - half);
}

struct WrongRun {
  const char* what;
  const char* scenario;
  const char* caught_as;  // the start of the problem the checker must report
  std::function<void(const test::TempDir&, const Scenario&)> run;
};

std::vector<WrongRun> WrongRuns() {
  const auto output = [](const Scenario& s, const std::string& name) { return s.after.at(name); };
  return {
      {"writes the pair in place", "text insertion", "partial output",
       [=](const test::TempDir& root, const Scenario& s) {
         for (const char* name : {"work/MENU.OFS", "work/MENU.bin"}) {
           WriteInPlace(root / name, output(s, name));
         }
       }},
      {"puts the pair in place one file at a time", "text insertion", "mixed pair",
       [=](const test::TempDir& root, const Scenario& s) {
         for (const char* name : {"work/MENU.OFS", "work/MENU.bin"}) {
           WriteWholeFile(root / name, output(s, name));
         }
       }},
      {"leaves its temporary behind", "font rebuild", "working file left",
       [=](const test::TempDir& root, const Scenario& s) {
         const std::string temporary =
             root /
             ("out/.FONT.TAB.eitool-" + std::to_string(test::ThisProcessId()) + "-abcdefgh.tmp");
         WriteInPlace(temporary, output(s, "out/FONT.TAB"));
         WriteWholeFiles({{root / "out/FONT.TAB", output(s, "out/FONT.TAB")},
                          {root / "out/FONT.bmp", output(s, "out/FONT.bmp")}});
         fs::remove(temporary);
       }},
      {"rewrites its source", "text export", "source changed",
       [=](const test::TempDir& root, const Scenario& s) {
         WriteWholeFile(root / "game/MENU.BIN", "rewritten");
         WriteWholeFiles({{root / "work/MENU.txt", output(s, "work/MENU.txt")},
                          {root / "work/result.log", output(s, "work/result.log")}});
         WriteWholeFile(root / "game/MENU.BIN", s.before.at("game/MENU.BIN"));
       }},
      {"writes its log before its images", "package extraction", "result.log lists",
       [=](const test::TempDir& root, const Scenario& s) {
         for (const auto& [name, bytes] : s.after) {
           if (name == "work/result.log") WriteWholeFile(root / name, bytes);
         }
         for (const auto& [name, bytes] : s.after) {
           if (name.starts_with("work/TIM/")) WriteWholeFile(root / name, bytes);
         }
       }},
      {"completes without one of its images", "package extraction", "completed run left",
       [=](const test::TempDir& root, const Scenario& s) {
         for (const auto& [name, bytes] : s.after) {
           const bool image = name.starts_with("work/TIM/");
           if (image && !name.ends_with("FACE.tim")) WriteWholeFile(root / name, bytes);
         }
         WriteWholeFile(root / "work/result.log", output(s, "work/result.log"));
       }},
      {"leaves a copy of its own beside the outputs", "text export", "unexpected file",
       [=](const test::TempDir& root, const Scenario& s) {
         WriteWholeFile(root / "work/MENU.txt.bak", output(s, "work/MENU.txt"));
         WriteWholeFiles({{root / "work/MENU.txt", output(s, "work/MENU.txt")},
                          {root / "work/result.log", output(s, "work/result.log")}});
       }},
      {"keeps the earlier log when an image fails", "package extraction", "result.log kept",
       [=](const test::TempDir& root, const Scenario& s) {
         for (const auto& [name, bytes] : s.after) {
           if (name.starts_with("work/TIM/")) WriteWholeFile(root / name, bytes);
         }
         WriteWholeFile(root / "work/result.log", output(s, "work/result.log"));
       }},
  };
}

TEST(RunFaultSweep, TheCheckerCatchesRunsThatBreakEachRule) {
  test::TempDir root;
  const std::vector<Scenario> scenarios = Scenarios(root);
  for (const WrongRun& wrong : WrongRuns()) {
    const Scenario& s = Named(scenarios, wrong.scenario);
    const SweepResult result = Sweep(root, s, ENOSPC, [&] { wrong.run(root, s); });
    EXPECT_GT(result.steps, 0) << wrong.what;
    const bool caught =
        std::any_of(result.problems.begin(), result.problems.end(), [&](const std::string& p) {
          return p.find(std::string(": ") + wrong.caught_as) != std::string::npos;
        });
    EXPECT_TRUE(caught) << wrong.what << " was not reported as \"" << wrong.caught_as << "\":\n"
                        << ::testing::PrintToString(result.problems);
  }
}

// The writer that writes in place is caught at every one of its steps.
TEST(RunFaultSweep, AnInPlaceWriterIsCaughtAtEveryStep) {
  test::TempDir root;
  const std::vector<Scenario> scenarios = Scenarios(root);
  const Scenario& insertion = Named(scenarios, "text insertion");
  const SweepResult result = Sweep(root, insertion, EIO, [&] {
    for (const char* name : {"work/MENU.OFS", "work/MENU.bin"}) {
      WriteInPlace(root / name, insertion.after.at(name));
    }
  });
  std::set<std::string> flagged_steps;
  for (const std::string& problem : result.problems) {
    flagged_steps.insert(problem.substr(0, problem.find(':')));
  }
  EXPECT_EQ(result.steps, 4);
  EXPECT_EQ(flagged_steps.size(), 4u) << ::testing::PrintToString(result.problems);
}

}  // namespace
}  // namespace eitool
