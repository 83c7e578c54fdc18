// eitool: the command-line front end. It chooses the working folder, builds
// the list of files and runs the same engine as the window.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/terminal_observer.h"
#include "core/formats/format_table.h"
#include "core/formats/po_language.h"
#include "core/formats/text/table_templates.h"
#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/lines.h"
#include "core/platform/native_path.h"
#include "core/platform/output_file.h"
#include "core/platform/process.h"
#include "core/preview/preview_page.h"
#include "core/project/project_log.h"
#include "core/run/processing_run.h"
#include "core/run/run_reporter.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitDone = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 130;

// Set by Ctrl-C; the run honours it at its next stopping point.
std::atomic<bool> g_stop_request{false};

extern "C" void OnInterrupt(int) {
  g_stop_request.store(true);
  std::signal(SIGINT, SIG_DFL);  // a second Ctrl-C ends the process at once
}

// The full path, without "." or ".." and without a separator at its end
// (unless it is a root, such as "/" or "C:\").
std::string Absolute(const std::string& path) {
  std::error_code ec;
  // "\\?\Z:\work" is "Z:\work": the library would take "\\?" for a folder name.
  fs::path result = fs::absolute(eitool::ToNativePath(eitool::WithoutLongPathPrefix(path)), ec)
                        .lexically_normal();
  while (result.has_relative_path() && result.filename().empty()) result = result.parent_path();
  return eitool::FromNativePath(result);
}

// A flag of the formats' extraction variants, once however many formats
// have a variant of that flag.
struct VariantFlag {
  const eitool::ExtractVariant* first;  ///< the first variant of the flag, in table order
  bool given = false;
};

// Every variant flag, in table order.
std::vector<VariantFlag> VariantFlags() {
  std::vector<VariantFlag> flags;
  for (const eitool::FormatRow& row : eitool::Formats()) {
    for (const eitool::ExtractVariant& variant : row.Variants) {
      const bool known = std::any_of(flags.begin(), flags.end(), [&](const VariantFlag& flag) {
        return flag.first->CliFlag == variant.CliFlag;
      });
      if (!known) flags.push_back({&variant});
    }
  }
  return flags;
}

// The variant of `format` that `flag` asks for; null when it has none.
const eitool::ExtractVariant* VariantOf(const eitool::FormatRow& format, std::string_view flag) {
  for (const eitool::ExtractVariant& variant : format.Variants) {
    if (variant.CliFlag == flag) return &variant;
  }
  return nullptr;
}

struct Options {
  std::string format;
  std::vector<VariantFlag> variant_flags = VariantFlags();  // not resized once parsing starts
  std::optional<std::string> language;
  bool overwrite = false;
  bool check_first = false;
  std::string workdir = ".";
  std::vector<std::string> files;
  std::string list;
  bool no_measure = false;
  std::string preview_folder;
};

void Fail(const std::string& message) { std::fprintf(stderr, "eitool: %s\n", message.c_str()); }

int RunAndReport(eitool::RunReporter& reporter, const eitool::RunRequest& request) {
  try {
    const eitool::RunEnd end = eitool::RunProcess(reporter, request);
    return end == eitool::RunEnd::kStopped ? kExitStopped : kExitDone;
  } catch (const eitool::ReplacementRefused& refused) {
    Fail(std::string(refused.what()) + " (--overwrite replaces them)");
    return kExitError;
  } catch (const eitool::Error& error) {
    Fail(error.what());
    return kExitError;
  } catch (const std::exception& error) {
    Fail(std::string("unexpected failure: ") + error.what());
    return kExitError;
  }
}

int Run(const eitool::RunRequest& request) {
  eitool::cli::TerminalObserver observer(stdout, stderr, eitool::cli::IsTerminal(stderr),
                                         eitool::cli::IsTerminal(stdout));
  eitool::RunReporter reporter(observer, &g_stop_request);
  std::signal(SIGINT, OnInterrupt);
  int code = RunAndReport(reporter, request);
  if (code == kExitDone && request.check_only && reporter.CheckErrors() > 0) code = kExitError;
  observer.Finish();
  // Lines held in the buffer meet a full disk or a closed pipe only now.
  if (code != kExitError && observer.JournalFailed()) {
    Fail("cannot write the journal: " + observer.JournalError());
    return kExitError;
  }
  return code;
}

// A missing working folder is created with its parents, as the window's
// folder chooser does.
bool PrepareWorkDir(std::string& workdir) {
  // An existing folder named in another letter case is that folder, as for
  // every other path.
  workdir = eitool::PathForCreation(Absolute(workdir));
  std::error_code ec;
  fs::create_directories(eitool::ToNativePath(workdir), ec);
  if (!fs::is_directory(eitool::ToNativePath(workdir), ec)) {
    Fail("Cannot create folder " + workdir);
    return false;
  }
  return true;
}

std::vector<std::string> AbsolutePaths(const std::vector<std::string>& paths) {
  std::vector<std::string> result;
  for (const std::string& path : paths) result.push_back(Absolute(path));
  return result;
}

// The variant the given flags choose for `format`, or null for its plain
// form; false (said already) when a flag is not one of its variants.
bool ChooseVariant(const Options& options, const eitool::FormatRow& format,
                   const eitool::ExtractVariant*& chosen) {
  chosen = nullptr;
  for (const VariantFlag& flag : options.variant_flags) {
    if (!flag.given) continue;
    const eitool::ExtractVariant* variant = VariantOf(format, flag.first->CliFlag);
    if (variant == nullptr) {
      Fail(std::string(flag.first->CliFlag) + " is for " + std::string(flag.first->FormatsWithIt) +
           ", not --format " + options.format);
      return false;
    }
    if (chosen != nullptr) {
      Fail(std::string(chosen->CliFlag) + " and " + std::string(variant->CliFlag) +
           " are two forms of one extraction: give one of them");
      return false;
    }
    chosen = variant;
  }
  return true;
}

int Extract(Options& options) {
  const eitool::FormatRow* format = eitool::FormatByCliName(options.format);
  const eitool::ExtractVariant* variant = nullptr;
  if (!ChooseVariant(options, *format, variant)) return kExitUsage;
  eitool::PoLanguage language;
  if (options.language) {
    if (variant == nullptr || !variant->TakesLanguage) {
      Fail("--language names the language of PO files: it goes with --text-as-po");
      return kExitUsage;
    }
    const std::optional<eitool::PoLanguage> parsed = eitool::PoLanguage::Parse(*options.language);
    if (!parsed) {
      Fail("--language \"" + *options.language + "\"" +
           ": not a language code (such as ru, uk, pt_BR or sr@latin)");
      return kExitUsage;
    }
    language = *parsed;
  }
  if (!PrepareWorkDir(options.workdir)) return kExitError;
  eitool::RunRequest request{AbsolutePaths(options.files), eitool::RunMode::Extract(*format),
                             eitool::ExtractOptions{.Variant = variant, .Language = language},
                             options.workdir};
  request.overwrite = options.overwrite;
  return Run(request);
}

// The replay a check or an insertion runs: the listed logs, or the logs a
// list file names. Without a request, `exit_code` says why (said already).
struct Replay {
  std::optional<eitool::RunRequest> request;
  int exit_code = kExitDone;
};

Replay ReplayOf(const Options& options, const std::string& command) {
  if (options.files.empty() == options.list.empty()) {
    Fail(command + " takes either project logs or --list LIST, not both and not neither");
    return {std::nullopt, kExitUsage};
  }
  eitool::RunRequest request;
  request.work_dir = Absolute(options.workdir);
  request.mode =
      options.files.empty() ? eitool::RunMode::ReplayList() : eitool::RunMode::ReplayLogs();
  if (!options.files.empty()) {
    request.files = AbsolutePaths(options.files);
    return {request};
  }
  try {
    request.files = eitool::LoadListFile(Absolute(options.list));
  } catch (const eitool::Error& error) {
    Fail(error.what());
    return {std::nullopt, kExitError};
  }
  return {request};
}

int Check(const Options& options) {
  Replay replay = ReplayOf(options, "check");
  if (!replay.request) return replay.exit_code;
  // A check writes nothing, not even the working folder.
  replay.request->check_only = true;
  replay.request->measure_texts = !options.no_measure;
  return Run(*replay.request);
}

// Measures the project's texts and writes its preview page; reads the logs
// as a check does and writes nothing but the page.
int Preview(Options& options) {
  Replay replay = ReplayOf(options, "preview");
  if (!replay.request) return replay.exit_code;
  if (!PrepareWorkDir(options.preview_folder)) return kExitError;
  try {
    const std::string page = eitool::WritePreview(replay.request->work_dir, replay.request->files,
                                                  options.preview_folder);
    std::printf("Preview written to %s\n", page.c_str());
    return kExitDone;
  } catch (const eitool::Error& error) {
    Fail(error.what());
    return kExitError;
  }
}

int Insert(Options& options) {
  Replay replay = ReplayOf(options, "insert");
  if (!replay.request) return replay.exit_code;
  eitool::RunRequest& request = *replay.request;
  if (options.check_first) {
    request.check_only = true;
    const int checked = Run(request);
    if (checked != kExitDone) return checked;
    request.check_only = false;
    // The check has measured the texts, found no error and shown its warnings.
    request.measure_texts = false;
  }
  if (!PrepareWorkDir(options.workdir)) return kExitError;
  request.work_dir = options.workdir;
  return Run(request);
}

struct TableOptions {
  std::string language;
  std::string output;
  bool overwrite = false;
};

// "ru, uk, be, bg, sr or mk".
std::string TableTemplateLanguageList() {
  const auto languages = eitool::TableTemplateLanguages();
  std::string list;
  for (std::size_t i = 0; i < languages.size(); ++i) {
    if (i > 0) list += i + 1 == languages.size() ? " or " : ", ";
    list += languages[i];
  }
  return list;
}

// Writes a starter character table. A file already there (in any letter
// case) is a translator's table, perhaps changed by hand: it is replaced
// only when asked to.
int WriteTableTemplate(const TableOptions& options) {
  const std::optional<std::string> table = eitool::TableTemplate(options.language);
  if (!table) {
    Fail("there is no starter table for \"" + options.language + "\"; there is one for " +
         TableTemplateLanguageList());
    return kExitUsage;
  }
  try {
    const std::string path = Absolute(options.output);
    if (const std::optional<std::string> existing = eitool::FindExistingIgnoringCase(path);
        existing && !options.overwrite) {
      Fail(*existing + " exists already; nothing was written (--overwrite replaces it)");
      return kExitError;
    }
    const std::string written = eitool::PathForCreation(path);
    eitool::WriteWholeFile(written, *table);
    std::printf("Character table for %s written to %s\n", options.language.c_str(),
                written.c_str());
    return kExitDone;
  } catch (const eitool::Error& error) {
    Fail(error.what());
    return kExitError;
  }
}

// The --format values, from the table of formats: "pak, ofs or fnt".
std::vector<std::string> FormatCliNames() {
  std::vector<std::string> names;
  for (const eitool::FormatRow& row : eitool::Formats()) names.emplace_back(row.CliName);
  return names;
}

std::string FormatHelp(const std::vector<std::string>& names) {
  std::string help = "Kind of game file: ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) help += i + 1 == names.size() ? " or " : ", ";
    help += names[i];
  }
  return help;
}

// The options of a command that replays project logs: the working folder,
// and the logs themselves or a list file naming them.
void AddReplayOptions(CLI::App& command, Options& options, const std::string& workdir_help,
                      const std::string& logs_help) {
  command.add_option("-C,--workdir", options.workdir, workdir_help)->capture_default_str();
  command.add_option("--list", options.list, "A project list file naming one log per line");
  command.add_option("LOG", options.files, logs_help);
}

// The table subcommand: a starter character table for a language.
CLI::App* AddTableCommand(CLI::App& app, TableOptions& options) {
  CLI::App* table = app.add_subcommand(
      "table", "Write a starter character table: which stored codes show which characters");
  table
      ->add_option("--template", options.language,
                   "Language of the table: " + TableTemplateLanguageList() +
                       ". Its letters go into the codes of the game's letters c to z, those "
                       "that look like Latin letters into the Latin letters' codes; ru is "
                       "exactly the mapping used without a table")
      ->required();
  table
      ->add_option("-o,--output", options.output,
                   "The table file to write (UTF-8, comments explain each line)")
      ->required();
  table->add_flag("--overwrite", options.overwrite, "Replace the file when it exists");
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard descriptor would otherwise be the next file opened:
  // a game file, into which a message could then be written.
  eitool::ReopenClosedStandardStreams();
  eitool::cli::PrepareStandardStreams();
  CLI::App app{"eitool: takes game resources apart into editable files and puts them back."};
  // The options are the "--" and "-" ones on every system: on Windows a
  // leading "/" is a rooted path, not an option (set before the subcommands,
  // which take it over when made).
  app.allow_windows_style_options(false);
  app.set_version_flag("--version",
                       std::string("eitool ") + EITOOL_VERSION + " (commit " + EITOOL_COMMIT + ")");
  app.require_subcommand(1);
  app.footer(
      "Examples:\n"
      "  eitool extract --format pak -C work DATA.MTD MENU.MAD\n"
      "  eitool extract --format pak --tim-as-bmp -C work DATA.MTD\n"
      "  eitool extract --format ofs --text-as-po -C work MENU.OFS\n"
      "  eitool extract --format ofs --text-as-po --language uk -C work MENU.OFS\n"
      "  eitool insert -C out work/result.log\n"
      "  eitool insert -C out --list project.lst\n"
      "  eitool check -C out work/result.log\n"
      "  eitool preview -C out -o view text/result.log font/result.log\n"
      "  eitool table --template uk -o uk.tbl\n"
      "Exit codes: 0 done, 1 error (for check: a problem that insert would fail on), 2 wrong "
      "usage, 130 stopped by Ctrl-C.");

  Options options;
  CLI::App* extract =
      app.add_subcommand("extract",
                         "Extract game files into the working folder and write result.log there");
  const std::vector<std::string> format_names = FormatCliNames();
  extract->add_option("--format", options.format, FormatHelp(format_names))
      ->required()
      ->check(CLI::IsMember(format_names));
  for (VariantFlag& flag : options.variant_flags) {
    extract->add_flag(std::string(flag.first->CliFlag), flag.given,
                      std::string(flag.first->CliHelp));
  }
  extract->add_option("--language", options.language,
                      "Language the PO files' header names, a code such as ru, uk, pt_BR or "
                      "sr@latin (default ru); with --text-as-po");
  extract->add_flag("--overwrite", options.overwrite,
                    "Replace files of the working folder that differ from what the extraction "
                    "writes (without it, the extraction lists them and writes nothing)");
  extract->add_option("-C,--workdir", options.workdir, "Working folder (created when missing)")
      ->capture_default_str();
  extract->add_option("FILE", options.files, "Game files to extract")->required();

  CLI::App* insert =
      app.add_subcommand("insert", "Rebuild game files from project logs into the working folder");
  AddReplayOptions(*insert, options, "Working folder (created when missing)",
                   "Project logs to replay");
  insert->add_flag("--check-first", options.check_first,
                   "Check the whole project first and write nothing when it finds an error");

  CLI::App* check = app.add_subcommand(
      "check", "Replay project logs as insert would, writing nothing, and report every problem");
  AddReplayOptions(*check, options, "Working folder the logs are replayed into",
                   "Project logs to check");
  check->add_flag("--no-measure", options.no_measure,
                  "Do not measure the translated lines in the game's font");

  CLI::App* preview = app.add_subcommand(
      "preview",
      "Write preview.html: every text entry drawn in the game's font, source and translation");
  AddReplayOptions(*preview, options, "Working folder the logs are replayed into",
                   "Project logs whose texts are previewed");
  preview
      ->add_option("-o,--output", options.preview_folder,
                   "Folder the page preview.html is written into (created when missing)")
      ->required();

  TableOptions table_options;
  CLI::App* table = AddTableCommand(app, table_options);

  // The arguments in UTF-8, whatever the system handed over.
  const std::vector<std::string> arguments = eitool::cli::Utf8Arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitDone : kExitUsage;
  }
  if (extract->parsed()) return Extract(options);
  if (check->parsed()) return Check(options);
  if (preview->parsed()) return Preview(options);
  if (table->parsed()) return WriteTableTemplate(table_options);
  return Insert(options);
}
