// The real dialogs, answered as a user would: the test finds each modal
// window as it comes up and fills it in or clicks its buttons.

#include "gui/qt_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/file_kinds.h"
#include "gui/file_filters.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using Step = std::function<void(QWidget*)>;

// Hands each modal window that comes up to the next step, in order. A step
// must not block: whatever ends the window is queued, so the next modal
// window can be met by the same timer.
void AnswerModals(std::vector<Step> steps) {
  // The timer has to outlive this call, because the dialog that it answers is opened only
  // afterwards. It therefore lives on the heap, and the lambda shares the remaining steps and the
  // last window through shared pointers. At least one step is required, since front() is called
  // before any test for an empty list.
  auto* timer = new QTimer;
  auto remaining = std::make_shared<std::vector<Step>>(std::move(steps));
  // A window that has had its step stays visible until its queued ending runs, and the timer can
  // fire again before that. Remembering the window keeps it from using up the next window's step.
  auto last = std::make_shared<QWidget*>(nullptr);
  QObject::connect(timer, &QTimer::timeout, [timer, remaining, last] {
    QWidget* modal = QApplication::activeModalWidget();
    // Just the latest window is remembered, so one that comes back after another counts as new.
    // Chooser, question, then the same chooser therefore take three steps.
    if (modal == nullptr || modal == *last || !modal->isVisible()) return;
    *last = modal;
    // The step is copied before the erase destroys the original, and the list already stands at
    // the next window's step when this one runs.
    const Step step = remaining->front();
    remaining->erase(remaining->begin());
    // The timer is still delivering its own signal here, so the deletion is left to the event
    // loop.
    if (remaining->empty()) timer->deleteLater();
    step(modal);
  });
  // An interval of zero fires on each pass of the event loop, including the nested loop that a
  // modal dialog runs while its caller is blocked.
  timer->start(0);
}

// The window is the context object of the call: if it is destroyed first, the queued action is
// dropped instead of running on a dead pointer.
void Later(QWidget* window, std::function<void()> action) {
  QTimer::singleShot(0, window, std::move(action));
}

// The field is found by the object name it has inside Qt's own QFileDialog, so these tests need
// that dialog and not the platform's native one.
void TypeName(QWidget* dialog, const QString& text) {
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setText(text);
}

// Entries count from 1 and combo box rows from 0, so entry 5 selects row 4.
void PickFilter(QWidget* dialog, int entry) {
  auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  types->setCurrentIndex(entry - 1);
}

// Without a filter box the result is an empty list, which then fails the caller's comparison
// instead of crashing here.
QStringList FilterTexts(QWidget* dialog) {
  auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
  QStringList texts;
  for (int i = 0; types != nullptr && i < types->count(); ++i) texts << types->itemText(i);
  return texts;
}

// QFileDialog keeps its accept() protected, but the cast to QDialog reaches it through the public
// virtual. It must be queued: accepting may open a question box and wait for it, which would block
// the step and leave the timer unable to meet that box.
void Accept(QWidget* dialog) {
  Later(dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
}

// Has the signature of a Step, so tests can list it directly as the whole answer to a window.
void Reject(QWidget* dialog) {
  Later(dialog, [dialog] { static_cast<QDialog*>(dialog)->reject(); });
}

// Fails the test when the window is not a message box or lacks the wanted button. The ASSERT
// macros leave just this helper, so the box then stays unanswered.
void Click(QWidget* box, QMessageBox::StandardButton which) {
  auto* message = qobject_cast<QMessageBox*>(box);
  ASSERT_NE(message, nullptr);
  QAbstractButton* button = message->button(which);
  ASSERT_NE(button, nullptr);
  Later(box, [button] { button->click(); });
}

// The last field asks for a missing folder to be created after a question; the test of a check's
// chooser passes false there.
app::FolderRequest WorkingFolderAt(const std::string& start) {
  return {"Select working folder", start, true};
}

// GoogleTest builds a new fixture for each test, so files and the dialogs' parent window do not
// carry over from one test to the next.
class QtDialogsTest : public ::testing::Test {
 protected:
  QString Q(const std::string& text) { return QString::fromStdString(text); }

  test::TempDir dir;
  gui::QtDialogs dialogs;
};

// The step runs while OpenFiles is blocked in its dialog, so what it captures by reference is
// filled in by the time the call returns.
TEST_F(QtDialogsTest, TheOpenDialogShowsItsEntriesAndReportsTheConfirmedOne) {
  const std::string a = dir.Write("logs/a.log", "x");
  const std::string b = dir.Write("logs/b.log", "x");
  QString title;
  QStringList texts;
  int shown_entry = 0;
  AnswerModals({[&](QWidget* dialog) {
    title = dialog->windowTitle();
    texts = FilterTexts(dialog);
    // Turned from a row into an entry number: the request below opens on entry 3, which is row 2.
    shown_entry = dialog->findChild<QComboBox*>("fileTypeCombo")->currentIndex() + 1;
    PickFilter(dialog, 5);
    // Several files are typed as quoted names with a space between them. They are given in reverse
    // alphabetical order to show that the result keeps the typed order.
    TypeName(dialog, "\"b.log\" \"a.log\"");
    Accept(dialog);
  }});
  const auto picked =
      dialogs.OpenFiles({"Select file...", app::OpenDialogTypes(), 3, dir / "logs"});
  EXPECT_EQ(title, "Select file...");
  // Each entry shows its patterns.
  EXPECT_EQ(texts,
            (QStringList{"Vantor Packages (*.mtd *.mad)", "Vantor Text (*.ofs)",
                         "Vantor Font (*.tab)", "Project list files (*.lst)", "Log files (*.log)",
                         "Vantor Packages, TIM images as BMP (*.mtd *.mad)",
                         "Vantor Text, as PO for translation editors (*.ofs)"}));
  EXPECT_EQ(shown_entry, 3);
  ASSERT_TRUE(picked.has_value());
  EXPECT_EQ(picked->files, (std::vector<std::string>{b, a}));
  EXPECT_EQ(picked->filter_entry, 5);
}

// Entries 1 and 6 share the patterns *.mtd and *.mad, and entries 2 and 7 share *.ofs, so the
// number cannot be worked out from the pattern. GAME.DAT matches none of the filters, yet typing
// its name is enough to pick it.
TEST_F(QtDialogsTest, EveryEntryOfTheOpenDialogComesBackAsItsNumber) {
  const std::string file = dir.Write("GAME.DAT", "x");
  for (int entry = 1; entry <= 7; ++entry) {
    AnswerModals({[&](QWidget* dialog) {
      PickFilter(dialog, entry);
      TypeName(dialog, "GAME.DAT");
      Accept(dialog);
    }});
    const auto picked =
        dialogs.OpenFiles({"Select file...", app::OpenDialogTypes(), 1, dir.Path()});
    ASSERT_TRUE(picked.has_value()) << entry;
    EXPECT_EQ(picked->filter_entry, entry);
  }
}

// Each call gets its own AnswerModals, set up before the dialog opens, because the call does not
// return until the dialog has been answered.
TEST_F(QtDialogsTest, ACancelledDialogGivesNothing) {
  AnswerModals({Reject});
  EXPECT_FALSE(dialogs.OpenFiles({"Select file...", app::OpenDialogTypes(), 1, dir.Path()}));
  AnswerModals({Reject});
  EXPECT_FALSE(dialogs.SaveFile({"Select file...", app::SaveListTypes(), "lst", dir.Path()}));
  AnswerModals({Reject});
  EXPECT_FALSE(dialogs.ChooseFolder(WorkingFolderAt(dir.Path())));
}

// A name without an extension gets the default one, so "project" with "lst" becomes project.lst. A
// name that already has one keeps it: journal.rtf stays as typed although the default is "txt".
TEST_F(QtDialogsTest, TheSaveDialogAddsItsDefaultExtension) {
  const struct {
    const char* typed;
    std::vector<app::FileType> types;
    const char* suffix;
    const char* file;
    const char* shown;
  } cases[] = {
      {"project", app::SaveListTypes(), "lst", "project.lst", "Project list files (*.lst)"},
      {"journal", app::SaveJournalTypes(), "txt", "journal.txt", "Text files (*.txt)"},
      {"journal.rtf", app::SaveJournalTypes(), "txt", "journal.rtf", "Text files (*.txt)"},
  };
  for (const auto& c : cases) {
    QStringList texts;
    AnswerModals({[&](QWidget* dialog) {
      texts = FilterTexts(dialog);
      TypeName(dialog, c.typed);
      Accept(dialog);
    }});
    // The target does not exist in the fresh folder, so no question about replacing follows and a
    // single step is enough.
    const auto path = dialogs.SaveFile({"Select target...", c.types, c.suffix, dir.Path()});
    ASSERT_TRUE(path.has_value()) << c.typed;
    EXPECT_EQ(*path, dir / c.file);
    EXPECT_EQ(texts, QStringList{c.shown});
  }
}

// Accepting the save dialog brings up the question on top of it, so the two steps meet two
// different windows before SaveFile returns.
TEST_F(QtDialogsTest, TheSaveDialogAsksBeforeReplacingAFile) {
  const std::string older = dir.Write("project.lst", "x");
  QString question;
  AnswerModals({[&](QWidget* dialog) {
                  TypeName(dialog, "project.lst");
                  Accept(dialog);
                },
                [&](QWidget* box) {
                  question = qobject_cast<QMessageBox*>(box)->text();
                  Click(box, QMessageBox::Yes);
                }});
  const auto path = dialogs.SaveFile({"Select file...", app::SaveListTypes(), "lst", dir.Path()});
  EXPECT_TRUE(question.contains("project.lst")) << question.toStdString();
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, older);
}

// Three levels are missing at once, new, deeper and work, and one agreement has to create them
// all.
TEST_F(QtDialogsTest, TheFolderChooserCreatesATypedFolderOnceTheUserAgrees) {
  const std::string wanted = dir / "new/deeper/work";
  bool choose_usable = false;
  QString question;
  AnswerModals({[&](QWidget* dialog) {
                  TypeName(dialog, Q(wanted));
                  auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
                  // Accept calls the dialog directly and bypasses its button, so the test looks
                  // separately whether a user could have clicked it for a folder that does not
                  // exist yet.
                  choose_usable = buttons->button(QDialogButtonBox::Open)->isEnabled();
                  Accept(dialog);
                },
                [&](QWidget* box) {
                  question = qobject_cast<QMessageBox*>(box)->text();
                  Click(box, QMessageBox::Yes);
                }});
  const auto folder = dialogs.ChooseFolder(WorkingFolderAt(dir.Path()));
  EXPECT_TRUE(choose_usable);
  EXPECT_EQ(question.toStdString(), "The folder \"" + wanted + "\" does not exist.\nCreate it?");
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, wanted);
  EXPECT_TRUE(fs::is_directory(wanted));
}

// Declining returns to the chooser and not to the caller; the empty result comes from the final
// Reject.
TEST_F(QtDialogsTest, TheFolderChooserStaysOpenWhenTheUserDeclinesToCreate) {
  const std::string wanted = dir / "not wanted";
  int questions = 0;
  AnswerModals({[&](QWidget* dialog) {
                  TypeName(dialog, Q(wanted));
                  Accept(dialog);
                },
                [&](QWidget* box) {
                  ++questions;
                  Click(box, QMessageBox::No);
                },
                // The chooser again: still open, and now cancelled.
                Reject});
  EXPECT_FALSE(dialogs.ChooseFolder(WorkingFolderAt(dir.Path())));
  EXPECT_EQ(questions, 1);
  EXPECT_FALSE(fs::exists(wanted));
}

// As in the Win32 view: a folder that cannot be created is reported, and
// the chooser stays open rather than handing the run a folder that is not there.
TEST_F(QtDialogsTest, TheFolderChooserReportsAFolderItCannotCreateAndStaysOpen) {
  // A regular file stands where the path needs a folder, so creating the folder fails whatever
  // rights the user has.
  dir.Write("file.txt", "x");
  const std::string wanted = dir / "file.txt/work";
  QString report;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  AnswerModals(
      {[&](QWidget* dialog) {
         TypeName(dialog, Q(wanted));
         Accept(dialog);
       },
       // Clicked at once, not queued: the report box opens straight
       // after, and a queued click would let the chooser be met first.
       [&](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); },
       [&](QWidget* box) {
         // Had the chooser been met here in place of the report box, the message would name its
         // class.
         ASSERT_NE(qobject_cast<QMessageBox*>(box), nullptr) << box->metaObject()->className();
         report = qobject_cast<QMessageBox*>(box)->text();
         icon = qobject_cast<QMessageBox*>(box)->icon();
         Click(box, QMessageBox::Ok);
       },
       Reject});
  EXPECT_FALSE(dialogs.ChooseFolder(WorkingFolderAt(dir.Path())));
  EXPECT_TRUE(report.startsWith(Q("Cannot create the folder \"" + wanted + "\": ")))
      << report.toStdString();
  EXPECT_EQ(icon, QMessageBox::Critical);
  // A path that runs through a regular file counts as not found, so this gives false and does not
  // throw.
  EXPECT_FALSE(fs::exists(wanted));
}

// A check's chooser: a typed folder that does not exist is taken as it is,
// without a question, and not created; the title says what it is for.
TEST_F(QtDialogsTest, TheFolderChooserOfACheckTakesAMissingFolderWithoutCreatingIt) {
  const std::string wanted = dir / "not yet";
  QString title;
  AnswerModals({[&](QWidget* dialog) {
    title = dialog->windowTitle();
    TypeName(dialog, Q(wanted));
    Accept(dialog);
  }});
  // With false as the last field, one step covers the whole call, as no question comes up.
  const auto folder = dialogs.ChooseFolder({"Check against", dir.Path(), false});
  EXPECT_EQ(title, "Check against");
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, wanted);
  EXPECT_FALSE(fs::exists(wanted));
}

TEST_F(QtDialogsTest, TheFolderChooserTakesAnExistingFolderWithoutAQuestion) {
  fs::create_directories(dir / "work");
  QString start;
  AnswerModals({[&](QWidget* dialog) {
    start = static_cast<QFileDialog*>(dialog)->directory().absolutePath();
    // A relative name is resolved against the folder the dialog shows, which is the start folder,
    // so "work" gives dir / "work".
    TypeName(dialog, "work");
    Accept(dialog);
  }});
  const auto folder = dialogs.ChooseFolder(WorkingFolderAt(dir.Path()));
  EXPECT_EQ(start.toStdString(), dir.Path());
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(*folder, dir / "work");
}

// Information is given its own caption, while Error and Warning take theirs from the title of the
// parent window.
TEST_F(QtDialogsTest, MessageBoxesShowTheirTextCaptionAndIcon) {
  QWidget window;
  window.setWindowTitle("Extract\\Insert Tool");
  dialogs.SetParent(&window);
  const struct {
    std::function<void()> show;
    const char* caption;
    const char* text;
    QMessageBox::Icon icon;
  } cases[] = {
      {[&] { dialogs.Information("Operation complete!", "Process status:"); },
       "Process status:", "Operation complete!", QMessageBox::Information},
      {[&] { dialogs.Error("Cannot open file /x"); }, "Extract\\Insert Tool", "Cannot open file /x",
       QMessageBox::Critical},
      {[&] { dialogs.Warning("Cannot add these files together"); }, "Extract\\Insert Tool",
       "Cannot add these files together", QMessageBox::Warning},
  };
  for (const auto& c : cases) {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    AnswerModals({[&](QWidget* box) {
      auto* message = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(message, nullptr);
      caption = message->windowTitle();
      text = message->text();
      icon = message->icon();
      // One button means the box offers nothing but OK, which the step then clicks.
      buttons = static_cast<int>(message->buttons().size());
      Click(box, QMessageBox::Ok);
    }});
    c.show();
    EXPECT_EQ(caption, c.caption);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(icon, c.icon) << c.text;
    EXPECT_EQ(buttons, 1) << c.text;
  }
}

TEST_F(QtDialogsTest, AQuestionOffersYesAndNoWithNoAsTheDefault) {
  QWidget window;
  window.setWindowTitle("Extract\\Insert Tool");
  dialogs.SetParent(&window);
  for (const QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    AnswerModals({[&](QWidget* box) {
      auto* message = qobject_cast<QMessageBox*>(box);
      ASSERT_NE(message, nullptr);
      caption = message->windowTitle();
      text = message->text();
      icon = message->icon();
      // Translates the button object back into its enum value; a box without a default button
      // would give NoButton and fail the comparison below.
      default_button = message->standardButton(message->defaultButton());
      Click(box, answer);
    }});
    EXPECT_EQ(dialogs.Question("Replace them?"), answer == QMessageBox::Yes);
    EXPECT_EQ(caption, "Extract\\Insert Tool");
    EXPECT_EQ(text, "Replace them?");
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(default_button, QMessageBox::No);
  }
}

}  // namespace
}  // namespace eitool
