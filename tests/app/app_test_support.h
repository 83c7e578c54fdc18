#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/browser.h"
#include "app/dialogs.h"
#include "app/form_model.h"
#include "app/run_worker.h"
#include "app/ui_thread.h"
#include "core/run/processing_run.h"

namespace eitool {

/// The open dialog's entries as the window numbers them (from 1): the
/// formats in table order, then list files and logs, then the variants.
enum FilterEntry : int {
  kPackages = 1,
  kText = 2,
  kFont = 3,
  kListFiles = 4,
  kLogFiles = 5,
  kPackagesTimAsBmp = 6,
  kTextAsPo = 7,
};

}  // namespace eitool

// Test support for the form and its views, without any toolkit: the dialogs
// answered from a script, the window's thread as a queue the test empties,
// and a stand-in for the engine that the test steps through.
namespace eitool::test {

/// Dialogs answered from a script. Every box shown is recorded as one line:
/// "info:CAPTION|TEXT", "error:MESSAGE" or "warning:MESSAGE". A dialog asked
/// for with no answer left fails the test and counts as cancelled.
class ScriptedDialogs : public app::Dialogs {
 public:
  std::optional<app::PickedFiles> OpenFiles(const app::OpenFilesRequest& request) override;
  std::optional<std::string> SaveFile(const app::SaveFileRequest& request) override;
  std::optional<std::string> ChooseFolder(const app::FolderRequest& request) override;
  void Information(const std::string& text, const std::string& caption) override;
  void Error(const std::string& message) override;
  void Warning(const std::string& message) override;
  /// Recorded as "question:TEXT".
  bool Question(const std::string& text) override;

  /// Queues the answer of the next open dialog: files picked under `entry`.
  void WillPick(FilterEntry entry, const std::vector<std::string>& files);
  void WillCancelOpen() { open_answers_.push_back({false, {}}); }
  void WillSaveAs(const std::string& path) { save_answers_.push_back({true, path}); }
  void WillCancelSave() { save_answers_.push_back({false, {}}); }
  void WillChoose(const std::string& folder) { folder_answers_.push_back({true, folder}); }
  void WillCancelFolder() { folder_answers_.push_back({false, {}}); }
  void WillAnswer(bool yes) { question_answers_.push_back({true, yes}); }

  std::vector<app::OpenFilesRequest> open_requests;
  std::vector<app::SaveFileRequest> save_requests;
  std::vector<std::string> folder_starts;
  std::vector<app::FolderRequest> folder_requests;
  std::vector<std::string> boxes;

  /// Runs while any file dialog or the folder chooser is up.
  std::function<void()> while_open;

 private:
  template <typename T>
  struct Answer {
    bool confirmed;
    T value;
  };
  template <typename T>
  std::optional<T> Next(std::deque<Answer<T>>& answers, const char* dialog);

  std::deque<Answer<app::PickedFiles>> open_answers_;
  std::deque<Answer<std::string>> save_answers_;
  std::deque<Answer<std::string>> folder_answers_;
  std::deque<Answer<bool>> question_answers_;
};

/// The window's thread as a queue: tasks posted from any thread wait until
/// the test runs them on its own thread.
class QueuedUiThread : public app::UiThread {
 public:
  void Post(std::function<void()> task) override;

  /// Runs every task posted so far (and those they post); returns how many.
  int RunPosted();
  /// Waits for the next task to be posted and runs it with every other queued.
  void WaitAndRunPosted();

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

/// A stand-in for the engine: for each listed file it reports the file's
/// start and optionally a journal line, pauses, reports the file's end and
/// pauses again; each pause lasts until the test lets it go on. A stop
/// request ends it after a file, as the engine does.
class SteppedRunner {
 public:
  explicit SteppedRunner(bool journal_lines = true) : journal_lines_(journal_lines) {}
  ~SteppedRunner();

  app::RunWorker::Runner Runner();
  /// Blocks until the run has paused. The caller then delivers what it
  /// reported so far (with its window thread's own means).
  void WaitUntilPaused();
  /// Lets the paused run go on to its next pause or its end.
  void Resume();
  /// How many files the run has started.
  int FilesStarted();
  /// Lets the run go on to its end without further pauses; a test that may
  /// leave a run paused calls it before the form is destroyed.
  void Abandon();

 private:
  RunEnd Run(RunReporter& reporter, const RunRequest& request);
  void Pause();

  const bool journal_lines_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int pauses_ = 0;    // pauses begun
  int released_ = 0;  // pauses the test has let go
  bool abandoned_ = false;
  int files_started_ = 0;
};

/// One way a run can end, for tables of cases: `end` returns how the run
/// ended or throws the error that ended it.
struct RunEnding {
  const char* what;
  std::function<RunEnd()> end;
};
/// Done, stopped, failed, and refused to replace edited files (the form
/// asks; a test answers No).
const std::vector<RunEnding>& RunEndings();
/// A stand-in for the engine that starts the first file, shows it in the
/// status line and both bars, adds a journal line and ends as `ending` says
/// while the file is still in hand.
app::RunWorker::Runner RunEndingInItsFile(const RunEnding& ending);

/// Records what the model tells its view: one entry per call, but for the
/// bars, the focus and the command states (counted).
class RecordingView : public app::FormView {
 public:
  void ListChanged(bool focus_last) override {
    calls.push_back(focus_last ? "list+focus" : "list");
  }
  void CommandsChanged() override { ++commands_changed; }
  void JournalCleared() override { calls.push_back("journal-cleared"); }
  void JournalLineAdded(const std::string& line) override { calls.push_back("line:" + line); }
  void StatusChanged(const std::string& text) override { calls.push_back("status:" + text); }
  void ProgressChanged(int position) override { progress = position; }
  void TotalChanged(int position) override { total = position; }
  void ExtractedChanged(const std::string& text) override { calls.push_back("extracted:" + text); }
  void FocusJournal() override { ++focus_journal; }
  void CloseWindow() override { calls.push_back("close"); }
  void RunFinished() override {
    calls.push_back("run-finished");
    ++runs_finished;
  }

  std::vector<std::string> calls;
  int progress = 0;  ///< where the per-file bar was last put
  int total = 0;     ///< where the whole-run bar was last put
  int commands_changed = 0;
  int focus_journal = 0;
  int runs_finished = 0;
};

/// Runs the window thread's tasks until the view has been told that one
/// more run has finished. Not timed: the test's own time limit guards.
void WaitForRunEnd(QueuedUiThread& ui, const RecordingView& view);

/// The enabled commands with a list of game files.
inline constexpr const char* kAllListCommands =
    "AddFiles SaveList RemoveSelected ClearList Process Exit";
/// The enabled commands with a list of project logs: they can be checked and
/// previewed as well.
inline constexpr const char* kAllLogListCommands =
    "AddFiles SaveList RemoveSelected ClearList Process Check Exit Preview";
/// The box at the end of a run that went well, as ScriptedDialogs records it.
inline const std::string kOperationComplete = "info:Process status:|Operation complete!";

/// The pages the form would show in the system's browser.
class RecordingBrowser : public app::Browser {
 public:
  bool Open(const std::string& path) override {
    opened.push_back(path);
    return starts;
  }
  std::vector<std::string> opened;
  bool starts = true;  ///< whether the browser could be started
};

/// A copy of the bundled sample `name` in `dir`/game, for a run to read.
std::string CopySample(const std::string& dir, const std::string& name);
/// The folder `name` in `dir`, made if missing, for a run to write into.
std::string MadeFolder(const std::string& dir, const std::string& name);
/// The bundled sample `name` itself (never to be written).
std::string SamplePath(const std::string& name);

/// The command's name as the views name its control: "SaveJournal".
std::string_view CommandName(app::Command command);
/// The names of the commands for which `holds` is true, in the order of
/// app::Command, by the views' control names: e.g. "AddFiles Exit".
std::string CommandNames(const std::function<bool(app::Command)>& holds);
/// The names of the model's enabled commands, as CommandNames gives them.
std::string EnabledCommands(const app::FormModel& model);

/// The mode of an extraction of the format whose log name is `log_name`.
RunMode Extracting(std::string_view log_name);

}  // namespace eitool::test
