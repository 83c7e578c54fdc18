#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "gui/main_form.h"

namespace eitool::test {

/// Blocks until the stepped run has paused, then delivers what it reported so far.
void WaitUntilPaused(SteppedRunner& runner);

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
