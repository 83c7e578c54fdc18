// The window without runs: its layout, the file list commands, the saving
// of the list and of the journal, the dialogs' settings and dropped files.

#include "gui/main_window.h"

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
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form_texts.h"
#include "gui/file_filters.h"
#include "gui/file_list_box.h"
#include "gui_test_support.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

using test::kAllListCommands;
using test::kAllLogListCommands;

// Its members are public: the tables of cases below act on it through lambdas.
class MainWindowTest : public ::testing::Test {
 public:
  // Every test starts through the same path as the table cases, so a case that calls Restart sees
  // the same state as a new test.
  MainWindowTest() { Restart(); }

  // A fresh window with fresh dialogs, for tables of cases.
  void Restart() {
    // The window has to be destroyed while its dialogs still exist, because it keeps using the
    // object it was built with. Assigning the new dialogs first would break that.
    form.reset();
    dialogs = std::make_unique<test::ScriptedDialogs>();
    form = std::make_unique<gui::MainWindow>(*dialogs);
  }

  void Add(FilterEntry entry, const Entries& files) {
    // Scripted ahead of the click, since click() returns only after the command has asked its
    // dialog and acted on the answer.
    dialogs->WillPick(entry, files);
    form->Button(app::Command::kAddFiles)->click();
  }

  void Select(const std::vector<int>& rows) {
    // Rows are selected one at a time and add up in this list, so what was selected before has to
    // be cleared. A row past the end would give a null item.
    test::ListOf(*form)->clearSelection();
    for (int row : rows) test::ListOf(*form)->item(row)->setSelected(true);
  }

  test::TempDir dir;
  // The order of these members matters on destruction: the window goes first, then the dialogs it
  // refers to, and last the folder that holds the test's files.
  std::unique_ptr<test::ScriptedDialogs> dialogs;
  std::unique_ptr<gui::MainWindow> form;
};

// --- Layout -----------------------------------------------------------------

TEST_F(MainWindowTest, TheWindowIsAFixedSizeToolWindowInTheMiddleOfTheDesktop) {
  EXPECT_EQ(form->windowTitle().toStdString(), "Extract\\Insert Tool");
  EXPECT_EQ(form->windowType(), Qt::Tool);
  EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(form->size(), QSize(688, 464));
  // The size is fixed by equal limits rather than by a window flag, which is why the later resize
  // to 900 by 700 has no effect.
  EXPECT_EQ(form->minimumSize(), QSize(688, 464));
  EXPECT_EQ(form->maximumSize(), QSize(688, 464));
  form->resize(900, 700);
  EXPECT_EQ(form->size(), QSize(688, 464));

  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint offset = form->geometry().center() - desktop.center();
  // One pixel of rounding is allowed in total. A height of 464 from 0 ends at 463 and has its
  // centre at 231, so the two centres can differ slightly although the window is centred.
  EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
}

TEST_F(MainWindowTest, EveryControlSitsWhereTheLayoutPutsIt) {
  // Geometry is relative to the parent, so the bars at y 32 and 48 lie inside the group and not in
  // the list. The tool bar, list, journal and group fill the height exactly: 26 + 189 + 183 + 66 =
  // 464. In the group, the save button ends at 506 + 105 = 611, one pixel short of Stop at 612.
  const struct {
    const QWidget* control;
    QRect geometry;
  } cases[] = {
      {test::ToolBarOf(*form), {0, 0, 688, 26}},
      {test::ListOf(*form), {0, 26, 688, 189}},
      {test::JournalOf(*form), {0, 215, 688, 183}},
      {test::ProcessGroupOf(*form), {0, 398, 688, 66}},
      {form->Button(app::Command::kSaveJournal), {506, 10, 105, 19}},
      {form->Button(app::Command::kStop), {612, 10, 71, 19}},
      {test::ProgressOf(*form), {12, 32, 671, 13}},
      {test::TotalOf(*form), {12, 48, 671, 13}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->geometry(), c.geometry) << c.control->objectName().toStdString();
  }
  EXPECT_EQ(test::StatusOf(*form)->pos(), QPoint(12, 16));
  // "Extracted: 0" is 57 wide in the font the layout was made for, and grows
  // rather than being cut off in a wider one.
  EXPECT_EQ(test::ExtractedOf(*form)->pos(), QPoint(334, 14));
  EXPECT_EQ(test::ExtractedOf(*form)->height(), 13);
  EXPECT_GE(test::ExtractedOf(*form)->width(), 57);
  // The text may need more than 57 in the font of the machine that runs the test, so the label is
  // also measured against its own text.
  EXPECT_GE(test::ExtractedOf(*form)->width(),
            test::ExtractedOf(*form)->fontMetrics().horizontalAdvance(
                test::ExtractedOf(*form)->text()));
  EXPECT_EQ(test::StatusOf(*form)->text(), "");
  EXPECT_EQ(test::ProcessGroupOf(*form)->title(), " Process ");
  EXPECT_EQ(test::ExtractedOf(*form)->text(), "Extracted: 0");
  EXPECT_EQ(form->Button(app::Command::kSaveJournal)->text(), "Save results");
  EXPECT_EQ(form->Button(app::Command::kStop)->text(), "Stop");
  for (const QProgressBar* bar : {test::ProgressOf(*form), test::TotalOf(*form)}) {
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);
  }
  EXPECT_EQ(test::ListOf(*form)->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_FALSE(test::ListOf(*form)->isSortingEnabled());
  EXPECT_TRUE(test::JournalOf(*form)->acceptRichText());
  EXPECT_FALSE(test::JournalOf(*form)->isReadOnly());
  EXPECT_EQ(test::JournalOf(*form)->lineWrapMode(), QTextEdit::WidgetWidth);
  EXPECT_EQ(test::JournalOf(*form)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(MainWindowTest, TheToolBarHoldsItsFlatPictureButtonsInOrder) {
  using app::Command;
  std::vector<const QToolButton*> order;
  // Listed from left to right as they stand on the bar. The loop below uses the same index for
  // this array and for the buttons, so both must stay in step.
  const Command button_commands[] = {Command::kAddFiles,       Command::kSaveList,
                                     Command::kRemoveSelected, Command::kClearList,
                                     Command::kProcess,        Command::kExit,
                                     Command::kCheck,          Command::kPreview};
  for (const Command command : button_commands) {
    order.push_back(qobject_cast<const QToolButton*>(form->Button(command)));
    // The cast gives null for a button that is not a tool button, and the loop below dereferences
    // every entry, so the test stops here.
    ASSERT_NE(order.back(), nullptr);
  }
  std::vector<QImage> pictures;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const QToolButton* button = order[i];
    const std::string name = button->objectName().toStdString();
    EXPECT_EQ(button->parentWidget(), test::ToolBarOf(*form)) << name;
    EXPECT_EQ(button->width(), 23) << name;
    if (i > 0) {
      // The step equals the button width of 23, so neighbours touch; a gap or a separator between
      // two of them would fail here.
      EXPECT_EQ(button->x(), order[i - 1]->x() + 23) << name;
    }
    EXPECT_TRUE(button->autoRaise()) << name;
    EXPECT_EQ(button->text(), "") << name;
    // What it does and its key, as the Win32 window says it.
    EXPECT_EQ(button->toolTip().toStdString(), app::texts::ToolTip(button_commands[i])) << name;
    // Tab reaches the button, but a mouse click does not move the focus to it.
    EXPECT_EQ(button->focusPolicy(), Qt::TabFocus) << name;
    EXPECT_EQ(button->iconSize(), QSize(16, 16)) << name;
    // A missing icon would turn the comparisons below into comparisons of empty images.
    ASSERT_FALSE(button->icon().isNull()) << name;
    const QImage normal = button->icon().pixmap(16, QIcon::Normal).toImage();
    const QImage greyed = button->icon().pixmap(16, QIcon::Disabled).toImage();
    EXPECT_NE(normal, greyed) << name << ": a disabled button must look disabled";
    // Each picture meets only those stored before it, which covers every pair once: 28 comparisons
    // for eight buttons.
    for (const QImage& other : pictures) EXPECT_NE(normal, other) << name << " looks like another";
    pictures.push_back(normal);
  }
}

// Every tool button is reached from the keyboard: its key gives its command
// while it is usable, and nothing while it is greyed.
TEST_F(MainWindowTest, EachToolButtonsKeyGivesItsCommandOnlyWhileItIsUsable) {
  form->show();
  form->activateWindow();
  // Key shortcuts work only in an active window, and activation may take some time. Without this
  // wait the first keys could be lost, and the checks that nothing was asked would pass for the
  // wrong reason.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  // Greyed: nothing is asked.
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(form.get(), Qt::Key_F5);
  // With an empty list neither saving nor processing is usable, so no dialog may have been opened.
  // These empty counts are also the base for the exact counts of 1 further down.
  EXPECT_TRUE(dialogs->save_requests.empty());
  EXPECT_TRUE(dialogs->folder_starts.empty());

  // The name has no folder and no such file is written: the list shows the picked name as given.
  dialogs->WillPick(FilterEntry::kPackages, {"A.MTD"});
  QTest::keyClick(form.get(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(test::ListEntries(*form), Entries{"A.MTD"});
  dialogs->WillCancelSave();
  QTest::keyClick(form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialogs->save_requests.size(), 1u);
  // F5 starts processing, whose first question is a folder. Cancelling it keeps a run from
  // starting, so the list can still be cleared by the last key.
  dialogs->WillCancelFolder();
  QTest::keyClick(form.get(), Qt::Key_F5);
  EXPECT_EQ(dialogs->folder_starts.size(), 1u);
  QTest::keyClick(form.get(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(test::ListEntries(*form), Entries{});
}

// --- The window shows the model ---------------------------------------------
// The rules themselves are the model's and are tested there; here, that
// every button shows the model's state after each command, given by a click.

// Every button's enabled state against the model's, Check included.
std::string Mismatches(const gui::MainWindow& form) {
  using app::Command;
  std::string mismatches;
  // The enum is walked by number, so its values must run from 0 without gaps up to kCommandCount,
  // and Button has to return a control for each. A command added to the enum is then checked here
  // without further work.
  for (std::size_t i = 0; i < app::kCommandCount; ++i) {
    const auto command = static_cast<Command>(i);
    const QWidget* control = form.Button(command);
    if (control->isEnabled() != form.Model().Enabled(command)) {
      mismatches += control->objectName().toStdString() + " ";
    }
  }
  return mismatches;
}

TEST_F(MainWindowTest, EveryButtonShowsTheModelsStateAfterEveryClick) {
  const std::string lst = dir.Write("p.lst", "one.log\r\n");
  // One window goes through all the steps, so their order is part of the test: each expects what
  // the one before has left. After "Remove one" there is still B.MTD, so nothing is greyed; after
  // "Remove all" the single entry from the list file is gone and only adding and exit remain.
  const struct {
    const char* click;
    std::function<void(MainWindowTest&)> act;
    const char* enabled;
  } steps[] = {
      {"start-up", [](MainWindowTest&) {}, "AddFiles Exit"},
      {"Add packages",
       [&](MainWindowTest& t) {
         t.Add(FilterEntry::kPackages, {t.dir / "A.MTD", t.dir / "B.MTD"});
       },
       kAllListCommands},
      {"Remove one",
       [](MainWindowTest& t) {
         t.Select({0});
         t.form->Button(app::Command::kRemoveSelected)->click();
       },
       kAllListCommands},
      {"Clear", [](MainWindowTest& t) { t.form->Button(app::Command::kClearList)->click(); },
       "AddFiles Exit"},
      {"Add a list file", [&](MainWindowTest& t) { t.Add(FilterEntry::kListFiles, {lst}); },
       kAllLogListCommands},
      {"Add cancelled",
       [](MainWindowTest& t) {
         t.dialogs->WillCancelOpen();
         t.form->Button(app::Command::kAddFiles)->click();
       },
       kAllLogListCommands},
      {"Remove all",
       [](MainWindowTest& t) {
         t.Select({0});
         t.form->Button(app::Command::kRemoveSelected)->click();
       },
       "AddFiles Exit"},
  };
  for (const auto& step : steps) {
    step.act(*this);
    // Both checks are needed: the first fixes the expected names, the second compares every
    // command with the model, including those missing from the names.
    EXPECT_EQ(test::EnabledButtons(*form), step.enabled) << step.click;
    EXPECT_EQ(Mismatches(*form), "") << step.click;
  }
}

TEST_F(MainWindowTest, WhileTheOpenDialogIsUpTheButtonsAlreadyShowIt) {
  Add(FilterEntry::kPackages, {dir / "A.MTD"});
  std::string during;
  // The hook looks at the buttons from within the scripted dialog. It is installed after the first
  // Add and so runs only for the dialog opened below.
  dialogs->while_open = [&] { during = test::EnabledButtons(*form); };
  dialogs->WillCancelOpen();
  form->Button(app::Command::kAddFiles)->click();
  // The list is not empty here, yet only clearing is left of the commands that act on it: the
  // window shows the dialog's state before the dialog has returned.
  EXPECT_EQ(during, "AddFiles ClearList Exit");
}

TEST_F(MainWindowTest, TheListShowsTheModelsEntriesAndRemoveTakesTheSelectedRows) {
  const Entries all = {dir / "A.MTD", dir / "B.MTD", dir / "C.MTD", dir / "D.MTD"};
  // Row numbers are those before the removal. Taking rows 1 and 2 out of A, B, C, D must leave A
  // and D; removing one row at a time from the top without adjusting the numbers would take B and
  // D instead.
  const struct {
    std::vector<int> selected;
    Entries left;
  } cases[] = {
      {{1, 2}, {all[0], all[3]}},
      {{3}, {all[0], all[1], all[2]}},
      {{}, all},
  };
  for (const auto& c : cases) {
    Restart();
    Add(FilterEntry::kPackages, all);
    // The current row may become selected as well, so Select has to follow and clear it. Starting
    // from row 0 makes the later move to the last row visible.
    test::ListOf(*form)->setCurrentRow(0);
    Select(c.selected);
    form->Button(app::Command::kRemoveSelected)->click();
    EXPECT_EQ(test::ListEntries(*form), c.left) << c.selected.size();
    EXPECT_EQ(form->Model().Entries(), c.left) << c.selected.size();
    // The last entry takes the focus mark without being selected.
    EXPECT_EQ(test::ListOf(*form)->currentRow(), static_cast<int>(c.left.size()) - 1);
    EXPECT_TRUE(test::ListOf(*form)->selectedItems().isEmpty());
  }
}

// The wiring alone: the buttons are made usable whatever the model says.
TEST_F(MainWindowTest, StopAndSaveResultsReachTheModel) {
  EXPECT_FALSE(form->Model().StopRequested());
  // A click on a greyed button is ignored, and without a run Stop is greyed, so it is enabled by
  // hand.
  form->Button(app::Command::kStop)->setEnabled(true);
  form->Button(app::Command::kStop)->click();
  EXPECT_TRUE(form->Model().StopRequested());
  dialogs->WillCancelSave();
  form->Button(app::Command::kSaveJournal)->setEnabled(true);
  form->Button(app::Command::kSaveJournal)->click();
  // The request is recorded even though the dialog is cancelled, and the test must stop if there
  // is none, as the next line reads the first one.
  ASSERT_EQ(dialogs->save_requests.size(), 1u);
  EXPECT_EQ(dialogs->save_requests[0].title, "Select target...");
}

// The journal box can be edited, and Save results writes what it shows.
TEST_F(MainWindowTest, SaveResultsWritesTheJournalAsTheWindowShowsIt) {
  test::JournalOf(*form)->setPlainText("first line\nsecond line");
  const std::string target = dir / "journal.txt";
  dialogs->WillSaveAs(target);
  form->Button(app::Command::kSaveJournal)->setEnabled(true);  // as after a run
  form->Button(app::Command::kSaveJournal)->click();
  // The box names the file without its folder, and it is the only one shown.
  EXPECT_EQ(dialogs->boxes, std::vector<std::string>{"info:Operation status|journal.txt"});
  const std::string rtf = test::ReadFile(target);
  // A backward search from position 0 can match only there, so this tests how the file begins. The
  // RTF form does not depend on the .txt ending of the target.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  EXPECT_NE(rtf.find("first line\\par\r\nsecond line"), std::string::npos);
  // The folder of the saved file becomes the model's current folder.
  EXPECT_EQ(form->Model().CurrentFolder(), dir.Path());
}

// --- Dropped files ---------------------------------------------------------------

TEST_F(MainWindowTest, FilesDroppedFromAFileManagerAreAddedAsIfPicked) {
  const std::string a = dir.Write("game/DATA.MTD", "x");
  const std::string b = dir.Write("game/MENU.MAD", "x");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)),
                QUrl::fromLocalFile(QString::fromStdString(b))});
  // Drag events of a scrolling widget arrive at its viewport, so the point is taken in the
  // viewport's coordinates and the events are sent to it.
  const QPoint inside = test::ListOf(*form)->viewport()->rect().center();
  QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(test::ListOf(*form)->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // The event keeps only a pointer to the data, which therefore has to live until the drop has
  // been handled.
  QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(test::ListOf(*form)->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  // Pending events are delivered before the list is read, so a drop that is handled later through
  // the event queue counts too.
  test::DeliverPostedEvents();
  EXPECT_EQ(test::ListEntries(*form), (Entries{a, b}));
  // Both extensions belong to the same format, so the two files together are accepted and select
  // its extraction.
  EXPECT_EQ(form->Model().ProcessMode(), test::Extracting("PAK"));
  EXPECT_EQ(test::EnabledButtons(*form), kAllListCommands);
}

TEST_F(MainWindowTest, ARefusedDropShowsTheModelsWarning) {
  // The two files are of different kinds and are refused together: the list stays empty instead of
  // keeping the first one. Neither has been written to disk.
  form->AddDroppedFiles(
      {QString::fromStdString(dir / "A.MTD"), QString::fromStdString(dir / "M.OFS")});
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].rfind("warning:Cannot add these files together", 0), 0u);
  EXPECT_EQ(test::ListEntries(*form), Entries{});
}

}  // namespace
}  // namespace eitool
