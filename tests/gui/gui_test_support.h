#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "gui/file_list_box.h"
#include "gui/main_window.h"

class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTextEdit;

namespace eitool::test {

/// Blocks until the stepped run has paused, then delivers what it reported so far.
void WaitUntilPaused(SteppedRunner& runner);

/// The names of the window's enabled buttons, as CommandNames gives them:
/// e.g. "AddFiles Exit".
std::string EnabledButtons(const gui::MainWindow& form);

/// Delivers the window's pending events until the run in progress has ended
/// and its final box was shown. Not timed: the test's own time limit guards.
void WaitForRunEnd(gui::MainWindow& form);

/// Delivers every event that the worker has posted so far.
void DeliverPostedEvents();

/// The window's controls other than its buttons (those are Button(command)).
gui::FileListBox* ListOf(const gui::MainWindow& form);
QTextEdit* JournalOf(const gui::MainWindow& form);
QLabel* StatusOf(const gui::MainWindow& form);          ///< the status line
QLabel* ExtractedOf(const gui::MainWindow& form);       ///< the "Extracted" label
QProgressBar* ProgressOf(const gui::MainWindow& form);  ///< the per-file bar
QProgressBar* TotalOf(const gui::MainWindow& form);     ///< the whole-run bar
QFrame* ToolBarOf(const gui::MainWindow& form);
QGroupBox* ProcessGroupOf(const gui::MainWindow& form);

/// The window's list entries as UTF-8 strings.
std::vector<std::string> ListEntries(const gui::MainWindow& form);

/// The journal's lines as UTF-8 strings.
std::vector<std::string> JournalLines(const gui::MainWindow& form);

}  // namespace eitool::test
