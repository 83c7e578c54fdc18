// The window without runs: its layout, the file list commands, the saving
// of the list and of the journal, the dialogs' settings and dropped files.

#include "gui/main_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDropEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/file_filters.h"
#include "gui/file_list_box.h"
#include "gui_test_support.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

constexpr const char* kAllListCommands = "BAddLog BSaveList BRemLog BClearAll BProcess BExit";

// Its members are public: the tables of cases below act on it through lambdas.
class MainFormTest : public ::testing::Test {
 public:
  MainFormTest() { Restart(); }

  // A fresh window with fresh dialogs, for tables of cases.
  void Restart() {
    form.reset();
    dialogs = std::make_unique<test::ScriptedDialogs>();
    form = std::make_unique<gui::TMainForm>(*dialogs);
  }

  void Add(FilterEntry entry, const Entries& files) {
    dialogs->WillPick(entry, files);
    form->BAddLog->click();
  }

  void Select(const std::vector<int>& rows) {
    form->LogList->clearSelection();
    for (int row : rows) form->LogList->item(row)->setSelected(true);
  }

  test::TempDir dir;
  std::unique_ptr<test::ScriptedDialogs> dialogs;
  std::unique_ptr<gui::TMainForm> form;
};

// --- Layout -----------------------------------------------------------------

TEST_F(MainFormTest, TheWindowIsAFixedSizeToolWindowInTheMiddleOfTheDesktop) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Extract\\Insert Tool");
  EXPECT_EQ(form->windowType(), Qt::Tool);
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(form->size(), QSize(688, 464));
  EXPECT_EQ(form->minimumSize(), QSize(688, 464));
  EXPECT_EQ(form->maximumSize(), QSize(688, 464));
  form->resize(900, 700);
  EXPECT_EQ(form->size(), QSize(688, 464));

  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint offset = form->geometry().center() - desktop.center();
  EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
}

TEST_F(MainFormTest, EveryControlSitsWhereTheLayoutPutsIt) {
  const struct {
    const QWidget* control;
    QRect geometry;
  } cases[] = {
      {form->ToolBar1, {0, 0, 688, 26}},     {form->LogList, {0, 26, 688, 189}},
      {form->Results, {0, 215, 688, 183}},   {form->GroupBox1, {0, 398, 688, 66}},
      {form->SaveLog, {506, 10, 105, 19}},
      {form->Stop, {612, 10, 71, 19}},       {form->Progress, {12, 32, 671, 13}},
      {form->Total, {12, 48, 671, 13}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->geometry(), c.geometry) << c.control->objectName().toStdString();
  }
  EXPECT_EQ(form->CurrentMessage->pos(), QPoint(12, 16));
  // "Extracted: 0" is 57 wide in the font the layout was made for, and grows
  // rather than being cut off in a wider one.
  EXPECT_EQ(form->Extracted->pos(), QPoint(334, 14));
  EXPECT_EQ(form->Extracted->height(), 13);
  EXPECT_GE(form->Extracted->width(), 57);
  EXPECT_GE(form->Extracted->width(),
            form->Extracted->fontMetrics().horizontalAdvance(form->Extracted->text()));
  EXPECT_EQ(form->CurrentMessage->text(), "");
  EXPECT_EQ(form->GroupBox1->title(), " Process ");
  EXPECT_EQ(form->Extracted->text(), "Extracted: 0");
  EXPECT_EQ(form->SaveLog->text(), "Save results");
  EXPECT_EQ(form->Stop->text(), "Stop");
  for (const QProgressBar* bar : {form->Progress, form->Total}) {
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
  }
  EXPECT_EQ(form->LogList->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_FALSE(form->LogList->isSortingEnabled());
  EXPECT_TRUE(form->Results->acceptRichText());
  EXPECT_FALSE(form->Results->isReadOnly());
  EXPECT_EQ(form->Results->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_EQ(form->Results->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(MainFormTest, TheToolBarHoldsItsFlatPictureButtonsInOrder) {
  const std::vector<const QToolButton*> order = {form->BAddLog,   form->BSaveList,
                                                 form->BRemLog,   form->BClearAll,
                                                 form->BProcess,  form->BExit,
                                                 form->BCheck};
  std::vector<QImage> pictures;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const QToolButton* button = order[i];
    const std::string name = button->objectName().toStdString();
    EXPECT_EQ(button->parentWidget(), form->ToolBar1) << name;
    EXPECT_EQ(button->width(), 23) << name;
    if (i > 0) {
      EXPECT_EQ(button->x(), order[i - 1]->x() + 23) << name;
    }
    EXPECT_TRUE(button->autoRaise()) << name;
    EXPECT_EQ(button->text(), "") << name;
    EXPECT_EQ(button->toolTip(), "") << name;
    EXPECT_EQ(button->iconSize(), QSize(16, 16)) << name;
    ASSERT_FALSE(button->icon().isNull()) << name;
    const QImage normal = button->icon().pixmap(16, QIcon::Normal).toImage();
    const QImage greyed = button->icon().pixmap(16, QIcon::Disabled).toImage();
    EXPECT_NE(normal, greyed) << name << ": a disabled button must look disabled";
    for (const QImage& other : pictures) EXPECT_NE(normal, other) << name << " looks like another";
    pictures.push_back(normal);
  }
}

// --- The enabled state of the buttons ---------------------------------------

// Check replays project logs writing nothing: it goes with Process, and
// only for logs and list files.
TEST_F(MainFormTest, CheckIsUsableWhenProcessIsForProjectLogs) {
  const std::string lst = dir.Write("p.lst", "one.log\r\n");
  const struct {
    const char* what;
    std::function<void(MainFormTest&)> act;
    bool process;
    bool check;
  } rows[] = {
      {"start-up", [](MainFormTest&) {}, false, false},
      {"packages", [&](MainFormTest& t) { t.Add(FilterEntry::kPackages, {t.dir / "A.MTD"}); }, true, false},
      {"logs", [&](MainFormTest& t) { t.Add(FilterEntry::kLogFiles, {t.dir / "r.log"}); }, true, true},
      {"a list file", [&](MainFormTest& t) { t.Add(FilterEntry::kListFiles, {lst}); }, true, true},
      {"cleared", [](MainFormTest& t) { t.form->BClearAll->click(); }, false, false},
  };
  for (const auto& row : rows) {
    row.act(*this);
    EXPECT_EQ(form->BProcess->isEnabled(), row.process) << row.what;
    EXPECT_EQ(form->BCheck->isEnabled(), row.check) << row.what;
  }
}

TEST_F(MainFormTest, ListCommandsSetTheButtonsAsDesigned) {
  const std::string a = dir / "A.MTD";
  const std::string b = dir / "B.MTD";
  const struct {
    const char* event;
    std::function<void(MainFormTest&)> act;
    const char* enabled;
  } rows[] = {
      {"start-up", [](MainFormTest&) {}, "BAddLog BExit"},
      {"Add ends with a non-empty list",
       [&](MainFormTest& t) { t.Add(FilterEntry::kPackages, {a}); }, kAllListCommands},
      {"Add cancelled on an empty list",
       [](MainFormTest& t) {
         t.dialogs->WillCancelOpen();
         t.form->BAddLog->click();
       },
       "BAddLog BExit"},
      {"Add cancelled on a filled list",
       [&](MainFormTest& t) {
         t.Add(FilterEntry::kPackages, {a});
         t.dialogs->WillCancelOpen();
         t.form->BAddLog->click();
       },
       kAllListCommands},
      {"Remove leaves the list empty",
       [&](MainFormTest& t) {
         t.Add(FilterEntry::kPackages, {a, b});
         t.Select({0, 1});
         t.form->BRemLog->click();
       },
       "BAddLog BExit"},
      {"Remove leaves entries",
       [&](MainFormTest& t) {
         t.Add(FilterEntry::kPackages, {a, b});
         t.Select({0});
         t.form->BRemLog->click();
       },
       kAllListCommands},
      {"Clear",
       [&](MainFormTest& t) {
         t.Add(FilterEntry::kPackages, {a, b});
         t.form->BClearAll->click();
       },
       "BAddLog BExit"},
      {"Stop",
       [](MainFormTest& t) {
         t.form->Stop->setEnabled(true);
         t.form->Stop->click();
       },
       "BAddLog BExit"},
  };
  for (const auto& row : rows) {
    Restart();
    row.act(*this);
    EXPECT_EQ(test::EnabledButtons(*form), row.enabled) << row.event;
  }
}

TEST_F(MainFormTest, WhileTheOpenDialogIsUpSaveListRemoveAndProcessAreDisabled) {
  Add(FilterEntry::kPackages, {dir / "A.MTD"});
  std::string during;
  dialogs->while_open = [&] { during = test::EnabledButtons(*form); };
  dialogs->WillCancelOpen();
  form->BAddLog->click();
  EXPECT_EQ(during, "BAddLog BClearAll BExit");
}

TEST_F(MainFormTest, StopRecordsAStopRequest) {
  EXPECT_FALSE(form->StopRequested());
  form->Stop->setEnabled(true);
  form->Stop->click();
  EXPECT_TRUE(form->StopRequested());
  EXPECT_FALSE(form->Stop->isEnabled());
}

// --- Add --------------------------------------------------------------------

TEST_F(MainFormTest, AddingUnderAnotherEntryEmptiesTheListAndTheSameEntryAppendsDuplicates) {
  const std::string a = dir / "A.MTD", b = dir / "B.MAD", c = dir / "C.MTD", t = dir / "T.OFS";
  EXPECT_EQ(form->ProcessMode, RunMode{});
  Add(FilterEntry::kPackages, {a, b});
  Add(FilterEntry::kPackages, {b, c});
  EXPECT_EQ(test::ListEntries(*form), (Entries{a, b, b, c}));
  EXPECT_EQ(form->ProcessMode, RunMode::pmPackage);
  Add(FilterEntry::kText, {t});
  EXPECT_EQ(test::ListEntries(*form), (Entries{t}));
  EXPECT_EQ(form->ProcessMode, RunMode::pmText);
  EXPECT_EQ(form->SelectLog.filter_entry, 2);
}

TEST_F(MainFormTest, EveryFilterEntrySetsItsRunMode) {
  const std::string lst = dir.Write("p.lst", "x\r\n");
  const struct {
    FilterEntry entry;
    std::string file;
    RunMode mode;
  } cases[] = {
      {FilterEntry::kPackages, dir / "A.MTD", RunMode::pmPackage}, {FilterEntry::kText, dir / "M.OFS", RunMode::pmText},
      {FilterEntry::kFont, dir / "F.TAB", RunMode::pmFont},        {FilterEntry::kListFiles, lst, RunMode::pmListRun},
      {FilterEntry::kLogFiles, dir / "r.log", RunMode::pmLogRun},
  };
  for (const auto& c : cases) {
    Add(c.entry, {c.file});
    EXPECT_EQ(form->ProcessMode, c.mode) << static_cast<int>(c.entry);
    EXPECT_EQ(form->SelectLog.filter_entry, static_cast<int>(c.entry));
  }
}

TEST_F(MainFormTest, AListFileReplacesTheWholeListAndOnlyTheFirstOfSeveralIsRead) {
  const std::string first = dir.Write("first.lst", "a.log\rb.log\nc.log\r\nd.log");
  const std::string second = dir.Write("second.lst", "z.log\r\n");
  Add(FilterEntry::kPackages, {dir / "A.MTD"});
  Add(FilterEntry::kListFiles, {first});
  EXPECT_EQ(test::ListEntries(*form), (Entries{"a.log", "b.log", "c.log", "d.log"}));
  Add(FilterEntry::kListFiles, {second, first});
  EXPECT_EQ(test::ListEntries(*form), (Entries{"z.log"}));
  EXPECT_EQ(form->ProcessMode, RunMode::pmListRun);
}

TEST_F(MainFormTest, AnEmptyListFileLeavesTheListEmptyAndClearAsItWas) {
  const std::string empty = dir.Write("empty.lst", "");
  const struct {
    const char* before;
    std::function<void(MainFormTest&)> act;
    const char* enabled;
  } cases[] = {
      {"a fresh window", [](MainFormTest&) {}, "BAddLog BExit"},
      {"a list of packages",
       [&](MainFormTest& t) { t.Add(FilterEntry::kPackages, {t.dir / "A.MTD"}); },
       "BAddLog BClearAll BExit"},
      {"a list from another list file",
       [&](MainFormTest& t) { t.Add(FilterEntry::kListFiles, {t.dir.Write("x.lst", "x.log\r\n")}); },
       "BAddLog BClearAll BExit"},
  };
  for (const auto& c : cases) {
    Restart();
    c.act(*this);
    Add(FilterEntry::kListFiles, {empty});
    EXPECT_EQ(test::ListEntries(*this->form), Entries{}) << c.before;
    EXPECT_EQ(test::EnabledButtons(*form), c.enabled) << c.before;
  }
}

TEST_F(MainFormTest, CancellingAddLeavesTheListAsItWas) {
  const std::string a = dir / "A.MTD";
  Add(FilterEntry::kPackages, {a, a});
  dialogs->WillCancelOpen();
  form->BAddLog->click();
  EXPECT_EQ(test::ListEntries(*form), (Entries{a, a}));
  EXPECT_EQ(form->ProcessMode, RunMode::pmPackage);
}

TEST_F(MainFormTest, AListFileThatCannotBeReadEndsAddWithItsError) {
  const std::string missing = dir / "missing.lst";
  const std::string logs = dir.Write("logs.lst", "one.log\r\ntwo.log\r\n");
  const struct {
    const char* before;
    FilterEntry entry;
    std::string file;
    Entries left;
  } cases[] = {
      // The mode changes, so the list is emptied before the file is read.
      {"a list of packages", FilterEntry::kPackages, dir / "A.MTD", {}},
      // The mode stays, so the list keeps its entries.
      {"a list from a list file", FilterEntry::kListFiles, logs, {"one.log", "two.log"}},
  };
  for (const auto& c : cases) {
    Restart();
    Add(c.entry, {c.file});
    Add(FilterEntry::kListFiles, {missing});
    EXPECT_EQ(dialogs->boxes, std::vector<std::string>{"error:Cannot open file " + missing})
        << c.before;
    EXPECT_EQ(form->ProcessMode, RunMode::pmListRun) << c.before;
    EXPECT_EQ(test::ListEntries(*form), c.left) << c.before;
    // Remove, Process and Save list stay disabled until an Add succeeds.
    EXPECT_EQ(test::EnabledButtons(*form), "BAddLog BClearAll BExit") << c.before;
  }
}

TEST_F(MainFormTest, TheOpenDialogKeepsItsSettingsAndTheLastConfirmedEntry) {
  Add(FilterEntry::kFont, {dir / "fonts/F.TAB"});
  dialogs->WillCancelOpen();
  form->BAddLog->click();
  ASSERT_EQ(dialogs->open_requests.size(), 2u);
  const gui::OpenFilesRequest& first = dialogs->open_requests[0];
  EXPECT_EQ(first.title, "Select file...");
  EXPECT_EQ(first.filter, gui::SelectLogFilter());
  EXPECT_EQ(first.filter_entry, 1);
  EXPECT_EQ(first.folder, QDir::toNativeSeparators(QDir::currentPath()));
  const gui::OpenFilesRequest& second = dialogs->open_requests[1];
  EXPECT_EQ(second.filter_entry, 3);
  EXPECT_EQ(second.folder.toStdString(), dir / "fonts");
}

// --- Remove and Clear ---------------------------------------------------------

TEST_F(MainFormTest, RemoveTakesOutTheSelectedEntriesAndMarksTheLastOneCurrent) {
  const Entries all = {dir / "A.MTD", dir / "B.MTD", dir / "C.MTD", dir / "D.MTD"};
  const struct {
    std::vector<int> selected;
    Entries left;
  } cases[] = {
      {{1, 2}, {all[0], all[3]}},
      {{0, 2}, {all[1], all[3]}},
      {{3}, {all[0], all[1], all[2]}},
      {{}, all},
  };
  for (const auto& c : cases) {
    Restart();
    Add(FilterEntry::kPackages, all);
    form->LogList->setCurrentRow(0);
    Select(c.selected);
    form->BRemLog->click();
    EXPECT_EQ(test::ListEntries(*form), c.left) << c.selected.size();
    EXPECT_EQ(form->LogList->currentRow(), static_cast<int>(c.left.size()) - 1);
    EXPECT_TRUE(form->LogList->selectedItems().isEmpty());
  }
}

TEST_F(MainFormTest, ClearKeepsTheRunMode) {
  Add(FilterEntry::kText, {dir / "M.OFS"});
  form->BClearAll->click();
  EXPECT_EQ(test::ListEntries(*form), Entries{});
  EXPECT_EQ(form->ProcessMode, RunMode::pmText);
}

// --- Save list and Save results -------------------------------------------------

TEST_F(MainFormTest, ASavedListComesBackWithTheSameEntriesInTheSameOrder) {
  const Entries entries = {dir / "B.MTD", dir / "A.MTD", dir / "B.MTD",
                           dir / "Игра/МЕНЮ.MAD"};
  Add(FilterEntry::kPackages, entries);
  const std::string list = dir / "lists/project.lst";
  fs::create_directories(dir / "lists");
  dialogs->WillSaveAs(list);
  form->BSaveList->click();
  EXPECT_EQ(test::ReadFile(list), entries[0] + "\r\n" + entries[1] + "\r\n" + entries[2] + "\r\n" +
                                      entries[3] + "\r\n");
  EXPECT_EQ(dialogs->boxes, std::vector<std::string>{});
  EXPECT_EQ(test::EnabledButtons(*form), kAllListCommands);
  EXPECT_EQ(form->CurrentFolder().toStdString(), dir / "lists");

  form->BClearAll->click();
  Add(FilterEntry::kListFiles, {list});
  EXPECT_EQ(test::ListEntries(*form), entries);
}

TEST_F(MainFormTest, TheSaveDialogsHaveTheirOwnTitlesFiltersAndExtensions) {
  dialogs->WillCancelSave();
  form->BSaveListClick();
  dialogs->WillCancelSave();
  form->SaveLogClick();
  ASSERT_EQ(dialogs->save_requests.size(), 2u);
  const gui::SaveFileRequest& list = dialogs->save_requests[0];
  EXPECT_EQ(list.title, "Select file...");
  EXPECT_EQ(list.filter, gui::kSaveListFilter);
  EXPECT_EQ(list.default_suffix, "lst");
  const gui::SaveFileRequest& results = dialogs->save_requests[1];
  EXPECT_EQ(results.title, "Select target...");
  EXPECT_EQ(results.filter, gui::kSaveResultsFilter);
  EXPECT_EQ(results.default_suffix, "txt");
}

TEST_F(MainFormTest, AListThatCannotBeWrittenShowsItsErrorAndChangesNothing) {
  Add(FilterEntry::kPackages, {dir / "A.MTD"});
  const std::string target = dir / "no such folder/project.lst";
  dialogs->WillSaveAs(target);
  form->BSaveList->click();
  EXPECT_EQ(dialogs->boxes, std::vector<std::string>{"error:Cannot create file " + target});
  EXPECT_EQ(test::EnabledButtons(*form), kAllListCommands);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(MainFormTest, SaveResultsWritesRtfAndNamesTheFileWithoutItsFolder) {
  form->Results->setPlainText("first line\nsecond line");
  form->SaveLog->setEnabled(true);
  const std::string target = dir / "journal.txt";
  dialogs->WillSaveAs(target);
  form->SaveLog->click();
  EXPECT_EQ(dialogs->boxes, std::vector<std::string>{"info:Operation status|journal.txt"});
  EXPECT_FALSE(form->SaveLog->isEnabled());
  const std::string rtf = test::ReadFile(target);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("first line\\par\r\nsecond line"), std::string::npos);
  EXPECT_EQ(form->CurrentFolder().toStdString(), dir.Path());
}

TEST_F(MainFormTest, AJournalThatCannotBeWrittenShowsItsErrorOnly) {
  form->Results->setPlainText("a line");
  form->SaveLog->setEnabled(true);
  const std::string target = dir / "missing/journal.txt";
  dialogs->WillSaveAs(target);
  form->SaveLog->click();
  EXPECT_EQ(dialogs->boxes, std::vector<std::string>{"error:Cannot create file " + target});
  EXPECT_TRUE(form->SaveLog->isEnabled());
}

TEST_F(MainFormTest, OnlyConfirmedDialogsMoveTheCurrentFolder) {
  const QString start = form->CurrentFolder();
  dialogs->WillCancelOpen();
  form->BAddLog->click();
  dialogs->WillCancelSave();
  form->BSaveListClick();
  EXPECT_EQ(form->CurrentFolder(), start);
  fs::create_directories(dir / "one");
  Add(FilterEntry::kPackages, {dir / "one/A.MTD", dir / "two/B.MTD"});
  EXPECT_EQ(form->CurrentFolder().toStdString(), dir / "one");
}

// --- Dropped files ---------------------------------------------------------------

TEST_F(MainFormTest, FilesDroppedFromAFileManagerAreAddedAsIfPicked) {
  const std::string a = dir.Write("game/DATA.MTD", "x");
  const std::string b = dir.Write("game/MENU.MAD", "x");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)),
                QUrl::fromLocalFile(QString::fromStdString(b))});
  const QPoint inside = form->LogList->viewport()->rect().center();
  QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->LogList->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->LogList->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  test::DeliverPostedEvents();
  EXPECT_EQ(test::ListEntries(*form), (Entries{a, b}));
  EXPECT_EQ(form->ProcessMode, RunMode::pmPackage);
  EXPECT_EQ(test::EnabledButtons(*form), kAllListCommands);
}

TEST_F(MainFormTest, DropsFollowTheRulesOfAdd) {
  const std::string lst = dir.Write("p.lst", "one.log\r\ntwo.log\r\n");
  const std::string mtd = dir / "A.MTD", ofs = dir / "M.OFS", log = dir / "r.log";
  const struct {
    const char* what;
    std::vector<Entries> drops;
    Entries list;
    RunMode mode;
    int boxes;
  } cases[] = {
      {"same kind appends", {{mtd}, {mtd}}, {mtd, mtd}, RunMode::pmPackage, 0},
      {"another kind replaces", {{mtd}, {ofs}}, {ofs}, RunMode::pmText, 0},
      {"a list file gives its lines", {{mtd}, {lst}}, {"one.log", "two.log"}, RunMode::pmListRun, 0},
      {"logs", {{log, log}}, {log, log}, RunMode::pmLogRun, 0},
      {"a mixed drop changes nothing", {{mtd}, {ofs, mtd}}, {mtd}, RunMode::pmPackage, 1},
      {"an unknown kind changes nothing", {{mtd}, {dir / "MENU.bin"}}, {mtd}, RunMode::pmPackage, 1},
  };
  for (const auto& c : cases) {
    Restart();
    for (const Entries& drop : c.drops) {
      QStringList paths;
      for (const std::string& path : drop) paths << QString::fromStdString(path);
      form->AddDroppedFiles(paths);
    }
    EXPECT_EQ(test::ListEntries(*form), c.list) << c.what;
    EXPECT_EQ(form->ProcessMode, c.mode) << c.what;
    ASSERT_EQ(static_cast<int>(dialogs->boxes.size()), c.boxes) << c.what;
    if (c.boxes > 0) {
      EXPECT_EQ(dialogs->boxes[0].rfind("warning:Cannot add ", 0), 0u) << c.what;
    }
  }
}

}  // namespace
}  // namespace eitool
