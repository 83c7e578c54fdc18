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

// Compared as one whole string with what EnabledButtons returns, so the order of the names and the
// single spaces between them matter. Stop, SaveLog and BCheck are absent because they stay greyed
// while files are merely listed.
constexpr const char* kAllListCommands = "BAddLog BSaveList BRemLog BClearAll BProcess BExit";

// Its members are public: the tables of cases below act on it through lambdas.
class MainFormTest : public ::testing::Test {
 public:
  MainFormTest() { Restart(); }

  // A fresh window with fresh dialogs, for tables of cases.
  void Restart() {
    // The old window goes first because it still uses the old dialogs; replacing those under it
    // would leave it with a dangling reference.
    form.reset();
    dialogs = std::make_unique<test::ScriptedDialogs>();
    form = std::make_unique<gui::TMainForm>(*dialogs);
  }

  void Add(FilterEntry entry, const Entries& files) {
    // The answer has to be scripted before the click: click() runs the whole command before it
    // returns, including the question to the dialog.
    dialogs->WillPick(entry, files);
    form->BAddLog->click();
  }

  void Select(const std::vector<int>& rows) {
    // Selecting an item in this list adds to the selection, so earlier rows are cleared first.
    // Each row must exist, since item() returns null past the end and is dereferenced here.
    form->LogList->clearSelection();
    for (int row : rows) form->LogList->item(row)->setSelected(true);
  }

  test::TempDir dir;
  // Declared before the window so that it is destroyed after it; members go in reverse order, and
  // the window refers to these dialogs.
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
  // Equal minimum and maximum sizes are what fix the window: the resize to 900 by 700 below is
  // clamped back to 688 by 464.
  EXPECT_EQ(form->size(), QSize(688, 464));
  EXPECT_EQ(form->minimumSize(), QSize(688, 464));
  EXPECT_EQ(form->maximumSize(), QSize(688, 464));
  form->resize(900, 700);
  EXPECT_EQ(form->size(), QSize(688, 464));

  const QRect desktop = QGuiApplication::primaryScreen()->availableGeometry();
  const QPoint offset = form->geometry().center() - desktop.center();
  // Centres are whole pixels, so a window centred on the desktop may be off by rounding. A 688
  // wide rectangle at 0 ends at 687 and has its centre at 343. The limit of 1 allows a single
  // pixel on one axis, not on both.
  EXPECT_LE(offset.manhattanLength(), 1) << offset.x() << "," << offset.y();
}

TEST_F(MainFormTest, EveryControlSitsWhereTheLayoutPutsIt) {
  // Positions are relative to each control's parent. The four large areas stack without a gap and
  // fill the window: 26 + 189 = 215, 215 + 183 = 398 and 398 + 66 = 464. Inside the group, Stop
  // and both bars share a right edge, as 612 + 71 and 12 + 671 both give 683. Changing one height
  // means moving everything below it.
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
  // The lower bound of 57 alone would pass with a wider font that cuts the text off, so the width
  // is also measured against the text in the font really in use.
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

// BCheck comes last, to the right of BExit. Each button is 23 wide and starts 23 after the one
// before, so they touch without a gap or a separator.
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
    // Without an icon the pictures below would be empty images and their comparison would say
    // nothing, so the test stops here.
    ASSERT_FALSE(button->icon().isNull()) << name;
    const QImage normal = button->icon().pixmap(16, QIcon::Normal).toImage();
    const QImage greyed = button->icon().pixmap(16, QIcon::Disabled).toImage();
    EXPECT_NE(normal, greyed) << name << ": a disabled button must look disabled";
    // Only the earlier pictures are in the list at this point, so each pair is compared once: 21
    // comparisons for seven buttons.
    for (const QImage& other : pictures) EXPECT_NE(normal, other) << name << " looks like another";
    pictures.push_back(normal);
  }
}

// --- The window shows the model ---------------------------------------------
// The rules themselves are the model's and are tested there; here, that
// every button shows the model's state after each command, given by a click.

// Every button's enabled state against the model's, Check included.
std::string Mismatches(const gui::TMainForm& form) {
  using app::Command;
  const std::pair<const QWidget*, Command> controls[] = {
      {form.BAddLog, Command::AddLog},   {form.BSaveList, Command::SaveList},
      {form.BRemLog, Command::RemLog},   {form.BClearAll, Command::ClearAll},
      {form.BProcess, Command::Process}, {form.BCheck, Command::Check},
      {form.BExit, Command::Exit},       {form.Stop, Command::Stop},
      {form.SaveLog, Command::SaveLog},
  };
  // Collecting names instead of a yes or no makes a failure say which controls disagree; an empty
  // string means that all of them match the model.
  std::string mismatches;
  for (const auto& [control, command] : controls) {
    if (control->isEnabled() != form.Model().Enabled(command)) {
      mismatches += control->objectName().toStdString() + " ";
    }
  }
  return mismatches;
}

TEST_F(MainFormTest, EveryButtonShowsTheModelsStateAfterEveryClick) {
  const std::string lst = dir.Write("p.lst", "one.log\r\n");
  // The steps share one window and run in order, each starting from the state the one before has
  // left. "Remove one" therefore still has B.MTD in the list and keeps every command, while
  // "Remove all" takes the only row, from the list file's single line, and returns to the start-up
  // state.
  const struct {
    const char* click;
    std::function<void(MainFormTest&)> act;
    const char* enabled;
  } steps[] = {
      {"start-up", [](MainFormTest&) {}, "BAddLog BExit"},
      {"Add packages", [&](MainFormTest& t) { t.Add(FilterEntry::kPackages, {t.dir / "A.MTD", t.dir / "B.MTD"}); },
       kAllListCommands},
      {"Remove one",
       [](MainFormTest& t) {
         t.Select({0});
         t.form->BRemLog->click();
       },
       kAllListCommands},
      {"Clear", [](MainFormTest& t) { t.form->BClearAll->click(); }, "BAddLog BExit"},
      {"Add a list file", [&](MainFormTest& t) { t.Add(FilterEntry::kListFiles, {lst}); },
       kAllListCommands},
      {"Add cancelled",
       [](MainFormTest& t) {
         t.dialogs->WillCancelOpen();
         t.form->BAddLog->click();
       },
       kAllListCommands},
      {"Remove all",
       [](MainFormTest& t) {
         t.Select({0});
         t.form->BRemLog->click();
       },
       "BAddLog BExit"},
  };
  for (const auto& step : steps) {
    step.act(*this);
    EXPECT_EQ(test::EnabledButtons(*form), step.enabled) << step.click;
    // The names above cover what a person expects to see; this also catches a button that has
    // drifted from the model's own answer.
    EXPECT_EQ(Mismatches(*form), "") << step.click;
  }
}

TEST_F(MainFormTest, WhileTheOpenDialogIsUpTheButtonsAlreadyShowIt) {
  Add(FilterEntry::kPackages, {dir / "A.MTD"});
  std::string during;
  // Set only after the first Add, so the hook runs for the second dialog alone. The click returns
  // after the dialog has been answered, so the captured text is ready for the check below.
  dialogs->while_open = [&] { during = test::EnabledButtons(*form); };
  dialogs->WillCancelOpen();
  form->BAddLog->click();
  // Although the list has an entry, saving, removing and processing are greyed for as long as the
  // dialog is up; the other commands of a filled list remain.
  EXPECT_EQ(during, "BAddLog BClearAll BExit");
}

TEST_F(MainFormTest, TheListShowsTheModelsEntriesAndRemoveTakesTheSelectedRows) {
  const Entries all = {dir / "A.MTD", dir / "B.MTD", dir / "C.MTD", dir / "D.MTD"};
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
    // Making row 0 current may also select it, so this has to come before Select, which clears the
    // selection. Starting at the top also shows that the command itself moves the focus mark to
    // the end.
    form->LogList->setCurrentRow(0);
    Select(c.selected);
    form->BRemLog->click();
    EXPECT_EQ(test::ListEntries(*form), c.left) << c.selected.size();
    EXPECT_EQ(form->Model().Entries(), c.left) << c.selected.size();
    // The last entry takes the focus mark without being selected.
    EXPECT_EQ(form->LogList->currentRow(), static_cast<int>(c.left.size()) - 1);
    EXPECT_TRUE(form->LogList->selectedItems().isEmpty());
  }
}

TEST_F(MainFormTest, StopAndSaveResultsReachTheModel) {
  EXPECT_FALSE(form->Model().StopRequested());
  // The handlers are called directly because both buttons are greyed without a run, and click()
  // does nothing on a disabled button.
  form->StopClick();
  EXPECT_TRUE(form->Model().StopRequested());
  dialogs->WillCancelSave();
  form->SaveLogClick();
  // A cancelled dialog still records its request, which is enough to show that the command reached
  // the model. The count is asserted because the next line reads the first request.
  ASSERT_EQ(dialogs->save_requests.size(), 1u);
  EXPECT_EQ(dialogs->save_requests[0].title, "Select target...");
}

// The journal box can be edited, and Save results writes what it shows.
TEST_F(MainFormTest, SaveResultsWritesTheJournalAsTheWindowShowsIt) {
  form->Results->setPlainText("first line\nsecond line");
  const std::string target = dir / "journal.txt";
  dialogs->WillSaveAs(target);
  form->SaveLogClick();
  EXPECT_EQ(dialogs->boxes, std::vector<std::string>{"info:Operation status|journal.txt"});
  const std::string rtf = test::ReadFile(target);
  // Searching backwards from position 0 can only match at the very start, so this checks a prefix.
  // The content is RTF although the target is named .txt.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  // Each line break of the box becomes a paragraph mark followed by CR LF in the file.
  EXPECT_NE(rtf.find("first line\\par\r\nsecond line"), std::string::npos);
  // Saving also moves the model's current folder to that of the chosen file.
  EXPECT_EQ(form->Model().CurrentFolder(), dir.Path());
}

// --- Dropped files ---------------------------------------------------------------

TEST_F(MainFormTest, FilesDroppedFromAFileManagerAreAddedAsIfPicked) {
  const std::string a = dir.Write("game/DATA.MTD", "x");
  const std::string b = dir.Write("game/MENU.MAD", "x");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)),
                QUrl::fromLocalFile(QString::fromStdString(b))});
  // A scrolling Qt widget gets its drag events through its viewport, so both events are sent there
  // with a point in its coordinates.
  const QPoint inside = form->LogList->viewport()->rect().center();
  QDragEnterEvent enter(inside, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->LogList->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(inside), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form->LogList->viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  // The list is read only after pending events are delivered, so the check holds even if the drop
  // is handled through a posted event.
  test::DeliverPostedEvents();
  EXPECT_EQ(test::ListEntries(*form), (Entries{a, b}));
  // An .MTD and a .MAD file count as the same kind, so they may be added together and they select
  // the package mode.
  EXPECT_EQ(form->Model().ProcessMode(), RunMode::pmPackage);
  EXPECT_EQ(test::EnabledButtons(*form), kAllListCommands);
}

TEST_F(MainFormTest, ARefusedDropShowsTheModelsWarning) {
  // Neither file exists on disk. The refusal covers the whole drop: the package, which would be
  // accepted alone, is not kept either.
  form->AddDroppedFiles({QString::fromStdString(dir / "A.MTD"), QString::fromStdString(dir / "M.OFS")});
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].rfind("warning:Cannot add these files together", 0), 0u);
  EXPECT_EQ(test::ListEntries(*form), Entries{});
}

}  // namespace
}  // namespace eitool
