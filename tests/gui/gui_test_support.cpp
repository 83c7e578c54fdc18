#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QToolButton>

#include "gui/file_list_box.h"

namespace eitool::test {

template <typename T>
std::optional<T> ScriptedDialogs::Next(std::deque<Answer<T>>& answers, const char* dialog) {
  if (while_open) while_open();
  if (answers.empty()) {
    ADD_FAILURE() << "a " << dialog << " was shown that the test did not expect";
    return std::nullopt;
  }
  const Answer<T> answer = answers.front();
  answers.pop_front();
  if (!answer.confirmed) return std::nullopt;
  return answer.value;
}

std::optional<gui::PickedFiles> ScriptedDialogs::OpenFiles(QWidget*,
                                                           const gui::OpenFilesRequest& request) {
  open_requests.push_back(request);
  return Next(open_answers_, "open dialog");
}

std::optional<QString> ScriptedDialogs::SaveFile(QWidget*, const gui::SaveFileRequest& request) {
  save_requests.push_back(request);
  return Next(save_answers_, "save dialog");
}

std::optional<QString> ScriptedDialogs::ChooseFolder(QWidget*, const QString& start) {
  folder_starts.push_back(start);
  return Next(folder_answers_, "folder chooser");
}

void ScriptedDialogs::Information(QWidget*, const QString& text, const QString& caption) {
  boxes.push_back("info:" + caption.toStdString() + "|" + text.toStdString());
}

void ScriptedDialogs::Error(QWidget*, const QString& message) {
  boxes.push_back("error:" + message.toStdString());
}

void ScriptedDialogs::Warning(QWidget*, const QString& message) {
  boxes.push_back("warning:" + message.toStdString());
}

void ScriptedDialogs::WillPick(FilterEntry entry, const std::vector<std::string>& files) {
  gui::PickedFiles picked;
  for (const std::string& file : files) picked.files << QString::fromStdString(file);
  picked.filter_entry = static_cast<int>(entry);
  open_answers_.push_back({true, picked});
}

SteppedRunner::~SteppedRunner() { Abandon(); }

void SteppedRunner::Abandon() {
  std::lock_guard lock(mutex_);
  abandoned_ = true;
  changed_.notify_all();
}

gui::RunThread::Runner SteppedRunner::Runner() {
  return [this](RunState& state, const RunRequest& request) { return Run(state, request); };
}

RunEnd SteppedRunner::Run(RunState& state, const RunRequest& request) {
  state.ClearStopRequest();
  state.Observer().ResultsCleared();
  for (const std::string& file : request.Files) {
    state.Observer().FileStarted();
    {
      std::lock_guard lock(mutex_);
      ++files_started_;
    }
    if (journal_lines_) state.AddResult("Handled " + file);
    Pause();
    state.Observer().FileFinished();
    Pause();
    if (state.StopRequested()) return RunEnd::kStopped;
  }
  return RunEnd::kCompleted;
}

void SteppedRunner::Pause() {
  std::unique_lock lock(mutex_);
  const int pause = ++pauses_;
  changed_.notify_all();
  changed_.wait(lock, [this, pause] { return released_ >= pause || abandoned_; });
}

void SteppedRunner::WaitUntilPaused() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return pauses_ > released_; });
  lock.unlock();
  DeliverPostedEvents();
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

std::string EnabledButtons(const gui::TMainForm& form) {
  const std::pair<const char*, const QWidget*> buttons[] = {
      {"BAddLog", form.BAddLog},   {"BSaveList", form.BSaveList}, {"BRemLog", form.BRemLog},
      {"BClearAll", form.BClearAll}, {"BProcess", form.BProcess},   {"BExit", form.BExit},
      {"Stop", form.Stop},         {"SaveLog", form.SaveLog},
  };
  std::string names;
  for (const auto& [name, button] : buttons) {
    if (!button->isEnabled()) continue;
    if (!names.empty()) names += ' ';
    names += name;
  }
  return names;
}

void WaitForRunEnd(gui::TMainForm& form) {
  bool ended = !form.Running();
  const QMetaObject::Connection connection =
      QObject::connect(&form, &gui::TMainForm::RunFinished, [&ended] { ended = true; });
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  QObject::disconnect(connection);
}

void DeliverPostedEvents() { QCoreApplication::sendPostedEvents(); }

std::vector<std::string> ListEntries(const gui::TMainForm& form) {
  std::vector<std::string> entries;
  for (const QString& entry : form.LogList->Entries()) entries.push_back(entry.toStdString());
  return entries;
}

std::vector<std::string> JournalLines(const gui::TMainForm& form) {
  std::vector<std::string> lines;
  for (const QString& line : form.ResultsLines()) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace eitool::test
