/*
 * Lets a test drive the window and read back what it shows. What the worker reports arrives as
 * posted Qt events, so a test first waits, for a paused run or for the end of one, and delivering
 * those events brings the controls up to date. The controls are then looked up by object name, and
 * their contents are handed over as plain strings.
 */
#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include "gui/file_list_box.h"

namespace eitool::test {

// Delivering before the pause would miss whatever the worker posts on its way there.
void WaitUntilPaused(SteppedRunner& runner) {
  runner.WaitUntilPaused();
  DeliverPostedEvents();
}

std::string EnabledButtons(const gui::MainWindow& form) {
  return CommandNames([&form](app::Command command) { return form.Button(command)->isEnabled(); });
}

void WaitForRunEnd(gui::MainWindow& form) {
  // A run that is already over will not emit RunEnded again, so the flag starts from the model;
  // otherwise the loop could wait forever.
  bool ended = !form.Model().Running();
  const QMetaObject::Connection connection =
      QObject::connect(&form, &gui::MainWindow::RunEnded, [&ended] { ended = true; });
  while (!ended) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The lambda refers to a local variable, so the connection has to go before this function
  // returns.
  QObject::disconnect(connection);
}

namespace {

// The window's controls other than its buttons, found as a person would
// name them; a missing one fails the test that looks for it.
template <class Control>
Control* Named(const gui::MainWindow& form, const char* name) {
  Control* control = form.findChild<Control*>(QString::fromLatin1(name));
  EXPECT_NE(control, nullptr) << name;
  // The expectation does not stop the test, so a missing control still reaches the caller as null.
  return control;
}

}  // namespace

gui::FileListBox* ListOf(const gui::MainWindow& form) {
  return Named<gui::FileListBox>(form, "FileList");
}
QTextEdit* JournalOf(const gui::MainWindow& form) { return Named<QTextEdit>(form, "Journal"); }
QLabel* StatusOf(const gui::MainWindow& form) { return Named<QLabel>(form, "CurrentMessage"); }
QLabel* ExtractedOf(const gui::MainWindow& form) { return Named<QLabel>(form, "Extracted"); }
QProgressBar* ProgressOf(const gui::MainWindow& form) {
  return Named<QProgressBar>(form, "Progress");
}
QProgressBar* TotalOf(const gui::MainWindow& form) { return Named<QProgressBar>(form, "Total"); }
QFrame* ToolBarOf(const gui::MainWindow& form) { return Named<QFrame>(form, "ToolBar"); }
QGroupBox* ProcessGroupOf(const gui::MainWindow& form) {
  return Named<QGroupBox>(form, "ProcessGroup");
}

void DeliverPostedEvents() { QCoreApplication::sendPostedEvents(); }

std::vector<std::string> ListEntries(const gui::MainWindow& form) {
  std::vector<std::string> entries;
  for (const QString& entry : ListOf(form)->Entries()) entries.push_back(entry.toStdString());
  return entries;
}

std::vector<std::string> JournalLines(const gui::MainWindow& form) {
  std::vector<std::string> lines;
  for (const QString& line : form.JournalShown()) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace eitool::test
