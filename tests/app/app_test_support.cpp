/*
 * Stands in for the user, the window's thread and the engine, so that a test decides when each
 * step happens. Dialogs take their answers from queues filled beforehand, and posted tasks wait
 * until the test's thread runs them. The stepped runner halts twice per file and shares two
 * counters, guarded by a mutex, with the test. The usual order is to wait for a pause, run the
 * posted tasks, look at the view, then resume.
 */
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace eitool::test {

// Shared by the file dialogs, the folder chooser and Question. The hook runs before the queue is
// looked at, so it may still script the answer of the very dialog that is up.
template <typename T>
std::optional<T> ScriptedDialogs::Next(std::deque<Answer<T>>& answers, const char* dialog) {
  if (while_open) while_open();
  if (answers.empty()) {
    ADD_FAILURE() << "a " << dialog << " was shown that the test did not expect";
    return std::nullopt;
  }
  // Copied, not referenced, because pop_front destroys the element.
  const Answer<T> answer = answers.front();
  answers.pop_front();
  if (!answer.confirmed) return std::nullopt;
  return answer.value;
}

std::optional<app::PickedFiles> ScriptedDialogs::OpenFiles(const app::OpenFilesRequest& request) {
  open_requests.push_back(request);
  return Next(open_answers_, "open dialog");
}

std::optional<std::string> ScriptedDialogs::SaveFile(const app::SaveFileRequest& request) {
  save_requests.push_back(request);
  return Next(save_answers_, "save dialog");
}

std::optional<std::string> ScriptedDialogs::ChooseFolder(const app::FolderRequest& request) {
  folder_starts.push_back(request.start);
  folder_requests.push_back(request);
  return Next(folder_answers_, "folder chooser");
}

void ScriptedDialogs::Information(const std::string& text, const std::string& caption) {
  boxes.push_back("info:" + caption + "|" + text);
}

void ScriptedDialogs::Error(const std::string& message) { boxes.push_back("error:" + message); }

void ScriptedDialogs::Warning(const std::string& message) { boxes.push_back("warning:" + message); }

bool ScriptedDialogs::Question(const std::string& text) {
  boxes.push_back("question:" + text);
  // A question without a scripted answer fails the test and counts as No.
  return Next(question_answers_, "question").value_or(false);
}

void ScriptedDialogs::WillPick(FilterEntry entry, const std::vector<std::string>& files) {
  open_answers_.push_back({true, app::PickedFiles{files, static_cast<int>(entry)}});
}

void QueuedUiThread::Post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  posted_.notify_all();
}

int QueuedUiThread::RunPosted() {
  int count = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) return count;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs with the lock released, since a task may post again and the mutex is not recursive. A
    // task posted that way is run and counted too: one task that posts one more gives 2.
    task();
    ++count;
  }
}

void QueuedUiThread::WaitAndRunPosted() {
  {
    std::unique_lock lock(mutex_);
    // Returns at once if tasks are already queued. The lock ends with this block because RunPosted
    // takes it again.
    posted_.wait(lock, [this] { return !tasks_.empty(); });
  }
  RunPosted();
}

void WaitForRunEnd(QueuedUiThread& ui, const RecordingView& view) {
  // Read before the first RunPosted, so that an ending already queued counts. Read after it, the
  // loop would wait for a further run that may never come.
  const int finished = view.runs_finished;
  ui.RunPosted();
  while (view.runs_finished == finished) ui.WaitAndRunPosted();
}

SteppedRunner::~SteppedRunner() { Abandon(); }

void SteppedRunner::Abandon() {
  std::lock_guard lock(mutex_);
  // Never reset, so later pauses pass straight through as well.
  abandoned_ = true;
  changed_.notify_all();
}

app::RunWorker::Runner SteppedRunner::Runner() {
  // Captures this, so the SteppedRunner must outlive every use of the returned runner.
  return
      [this](RunReporter& reporter, const RunRequest& request) { return Run(reporter, request); };
}

RunEnd SteppedRunner::Run(RunReporter& reporter, const RunRequest& request) {
  reporter.StartRun(request.check_only);
  reporter.Observer().JournalCleared();
  for (const std::string& file : request.files) {
    reporter.Observer().FileStarted();
    {
      std::lock_guard lock(mutex_);
      ++files_started_;
    }
    if (journal_lines_) reporter.AddJournalLine("Handled " + file);
    Pause();
    reporter.Observer().FileFinished();
    Pause();
    // Looked at only after the second pause, so a stop requested during either pause still lets
    // the file finish. Stopping in the last file gives kStopped, not kCompleted.
    if (reporter.StopRequested()) return RunEnd::kStopped;
  }
  return RunEnd::kCompleted;
}

void SteppedRunner::Pause() {
  std::unique_lock lock(mutex_);
  // Pauses are numbered from 1, and each waits until as many have been released. With one Resume
  // so far, pause 1 goes on and pause 2 blocks until released_ is 2.
  const int pause = ++pauses_;
  changed_.notify_all();
  changed_.wait(lock, [this, pause] { return released_ >= pause || abandoned_; });
}

void SteppedRunner::WaitUntilPaused() {
  std::unique_lock lock(mutex_);
  // Comparing counters keeps a pause just released from being taken for a new one: after the first
  // Resume both are 1, so this waits for pause 2 even if the run has not woken yet.
  changed_.wait(lock, [this] { return pauses_ > released_; });
}

void SteppedRunner::Resume() {
  std::lock_guard lock(mutex_);
  ++released_;
  changed_.notify_all();
}

int SteppedRunner::FilesStarted() {
  std::lock_guard lock(mutex_);
  return files_started_;
}

const std::vector<RunEnding>& RunEndings() {
  // The throwing lambdas spell out RunEnd because a deduced void would not convert to the function
  // type.
  static const std::vector<RunEnding> endings = {
      {"done", [] { return RunEnd::kCompleted; }},
      {"stopped", [] { return RunEnd::kStopped; }},
      {"failed", []() -> RunEnd { throw Error("Cannot open file MENU.OFS"); }},
      {"refused to replace edited files",
       []() -> RunEnd { throw ReplacementRefused("work", {"MENU.txt"}); }},
  };
  return endings;
}

app::RunWorker::Runner RunEndingInItsFile(const RunEnding& ending) {
  // Copies the function, so the runner does not depend on the lifetime of `ending`.
  return [end = ending.end](RunReporter& reporter, const RunRequest& request) {
    reporter.StartRun(request.check_only);
    reporter.Observer().JournalCleared();
    reporter.Observer().FileStarted();
    reporter.SetStatus("Processing MENU.OFS...");
    reporter.SetProgress(40);
    reporter.SetTotal(50);
    reporter.AddJournalLine("Text from MENU.bin half read.");
    return end();
  };
}

std::string SamplePath(const std::string& name) { return std::string(EITOOL_SAMPLES) + "/" + name; }

std::string CopySample(const std::string& dir, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path game = fs::path(dir) / "game";
  fs::create_directories(game);
  // Overwriting lets a test copy the same sample twice; without it the second copy would throw.
  fs::copy_file(SamplePath(name), game / name, fs::copy_options::overwrite_existing);
  return (game / name).string();
}

std::string MadeFolder(const std::string& dir, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(dir) / name;
  std::filesystem::create_directories(folder);
  return folder.string();
}

namespace {

// Every command's name, in the order of app::Command.
constexpr std::array<std::string_view, app::kCommandCount> kCommandNames = {
    "AddFiles", "SaveList", "RemoveSelected", "ClearList",   "Process",
    "Check",    "Exit",     "Stop",           "SaveJournal", "Preview"};
// Missing names would leave empty entries at the end of the array, so checking the last one is
// enough. The order is not checked.
static_assert(!kCommandNames.back().empty(), "every command needs its name here");

}  // namespace

std::string_view CommandName(app::Command command) {
  return kCommandNames[static_cast<std::size_t>(command)];
}

std::string CommandNames(const std::function<bool(app::Command)>& holds) {
  std::string names;
  for (std::size_t i = 0; i < app::kCommandCount; ++i) {
    const auto command = static_cast<app::Command>(i);
    if (!holds(command)) continue;
    if (!names.empty()) names += ' ';
    names += CommandName(command);
  }
  return names;
}

std::string EnabledCommands(const app::FormModel& model) {
  return CommandNames([&model](app::Command command) { return model.Enabled(command); });
}

RunMode Extracting(std::string_view log_name) {
  const FormatRow* row = FormatByLogName(log_name);
  if (row == nullptr) throw std::logic_error("no such format: " + std::string(log_name));
  return RunMode::Extract(*row);
}

}  // namespace eitool::test
