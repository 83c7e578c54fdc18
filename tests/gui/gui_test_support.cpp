#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QToolButton>

#include "gui/file_list_box.h"

namespace eitool::test {

void WaitUntilPaused(SteppedRunner& runner) {
  runner.WaitUntilPaused();
  DeliverPostedEvents();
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
  bool ended = !form.Model().Running();
  const QMetaObject::Connection connection =
      QObject::connect(&form, &gui::TMainForm::RunEnded, [&ended] { ended = true; });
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
