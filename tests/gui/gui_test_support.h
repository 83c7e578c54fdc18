#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/run/processing_run.h"
#include "gui/dialogs.h"
#include "gui/main_form.h"
#include "gui/run_thread.h"

namespace eitool {

/// The open dialog's entries as the window numbers them (from 1): the
/// formats in table order, then list files and logs.
enum FilterEntry : int {
  kPackages = 1,
  kText = 2,
  kFont = 3,
  kListFiles = 4,
  kLogFiles = 5,
  kPackagesTimAsBmp = 6,
};

}  // namespace eitool

namespace eitool::test {

/// Dialogs answered from a script. Every box shown is recorded as one line:
/// "info:CAPTION|TEXT", "error:MESSAGE" or "warning:MESSAGE". A dialog asked
/// for with no answer left fails the test and counts as cancelled.
class ScriptedDialogs : public gui::Dialogs {
 public:
  std::optional<gui::PickedFiles> OpenFiles(QWidget* parent,
                                            const gui::OpenFilesRequest& request) override;
  std::optional<QString> SaveFile(QWidget* parent, const gui::SaveFileRequest& request) override;
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& start) override;
  void Information(QWidget* parent, const QString& text, const QString& caption) override;
  void Error(QWidget* parent, const QString& message) override;
  void Warning(QWidget* parent, const QString& message) override;

  /// Queues the answer of the next open dialog: files picked under `entry`.
  void WillPick(FilterEntry entry, const std::vector<std::string>& files);
  void WillCancelOpen() { open_answers_.push_back({false, {}}); }
  void WillSaveAs(const std::string& path) {
    save_answers_.push_back({true, QString::fromStdString(path)});
  }
  void WillCancelSave() { save_answers_.push_back({false, {}}); }
  void WillChoose(const std::string& folder) {
    folder_answers_.push_back({true, QString::fromStdString(folder)});
  }
  void WillCancelFolder() { folder_answers_.push_back({false, {}}); }

  std::vector<gui::OpenFilesRequest> open_requests;
  std::vector<gui::SaveFileRequest> save_requests;
  std::vector<QString> folder_starts;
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

  std::deque<Answer<gui::PickedFiles>> open_answers_;
  std::deque<Answer<QString>> save_answers_;
  std::deque<Answer<QString>> folder_answers_;
};

/// A stand-in for the engine: for each listed file it reports the file's
/// start and optionally a journal line, pauses, reports the file's end and
/// pauses again; each pause lasts until the test lets it go on. A stop
/// request ends it after a file, as the engine does.
class SteppedRunner {
 public:
  explicit SteppedRunner(bool journal_lines = true) : journal_lines_(journal_lines) {}
  ~SteppedRunner();

  gui::RunThread::Runner Runner();
  /// Blocks until the run has paused, then delivers what it reported so far.
  void WaitUntilPaused();
  /// Lets the paused run go on to its next pause or its end.
  void Resume();
  /// How many files the run has started.
  int FilesStarted();
  /// Lets the run go on to its end without further pauses; a test that may
  /// leave a run paused calls it before the window is destroyed.
  void Abandon();

 private:
  RunEnd Run(RunState& state, const RunRequest& request);
  void Pause();

  const bool journal_lines_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int pauses_ = 0;    // pauses begun
  int released_ = 0;  // pauses the test has let go
  bool abandoned_ = false;
  int files_started_ = 0;
};

/// The names of the window's enabled buttons, in tool bar order, then Stop
/// and SaveLog: e.g. "BAddLog BExit".
std::string EnabledButtons(const gui::TMainForm& form);

/// Delivers the window's pending events until the run in progress has ended
/// and its final box was shown. Not timed: the test's own time limit guards.
void WaitForRunEnd(gui::TMainForm& form);

/// Delivers every event that the worker has posted so far.
void DeliverPostedEvents();

/// The window's list entries as UTF-8 strings.
std::vector<std::string> ListEntries(const gui::TMainForm& form);

/// The journal's lines as UTF-8 strings.
std::vector<std::string> JournalLines(const gui::TMainForm& form);

}  // namespace eitool::test
