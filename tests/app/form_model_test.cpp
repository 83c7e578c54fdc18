// The form without any toolkit: the enabled state of every command, the
// file list commands, the saving of the list and of the journal, the
// dialogs' settings and dropped files.

#include "app/form_model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/file_kinds.h"
#include "app_test_support.h"
#include "core/platform/paths.h"
#include "core/run/processing_run.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;
using app::Command;
using Entries = std::vector<std::string>;

using test::kAllListCommands;
using test::kAllLogListCommands;

// Its members are public: the tables of cases below act on it through lambdas.
class FormModelTest : public ::testing::Test {
 public:
  FormModelTest() { Restart(); }

  // A fresh form with fresh dialogs, for tables of cases.
  void Restart() {
    // The old form goes first, because it still refers to the dialogs and the view that the next
    // lines replace. The folder and the thread queue are kept, so files written by an earlier case
    // are still there after a restart.
    model.reset();
    dialogs = std::make_unique<test::ScriptedDialogs>();
    view = std::make_unique<test::RecordingView>();
    // The second setting, the folder for the first open dialog, is left empty, so that dialog
    // starts in the test's own folder.
    model = std::make_unique<app::FormModel>(*dialogs, ui, app::FormSettings{dir.Path(), {}});
    model->SetView(view.get());
  }

  // The answer has to be scripted before the command, since AddFiles shows the dialog and takes
  // its answer within the call.
  void Add(FilterEntry entry, const Entries& files) {
    dialogs->WillPick(entry, files);
    model->AddFiles();
  }

  std::string Enabled() const { return test::EnabledCommands(*model); }

  // Members are destroyed in reverse order: the form goes first, then the view and the dialogs it
  // refers to, and the folder last. Keep the model at the end.
  test::TempDir dir;
  test::QueuedUiThread ui;
  std::unique_ptr<test::ScriptedDialogs> dialogs;
  std::unique_ptr<test::RecordingView> view;
  std::unique_ptr<app::FormModel> model;
};

// --- The enabled state of the commands -------------------------------------

// Check replays project logs writing nothing: it goes with Process, and
// only for logs and list files.
TEST_F(FormModelTest, CheckIsUsableWhenProcessIsForProjectLogs) {
  // This one is really written, because adding a list file reads it at once; the packages and logs
  // below are only names.
  const std::string lst = dir.Write("p.lst", "one.log\r\n");
  const struct {
    const char* what;
    std::function<void(FormModelTest&)> act;
    bool process;
    bool check;
  } rows[] = {
      {"start-up", [](FormModelTest&) {}, false, false},
      {"packages", [&](FormModelTest& t) { t.Add(FilterEntry::kPackages, {t.dir / "A.MTD"}); },
       true, false},
      {"logs", [&](FormModelTest& t) { t.Add(FilterEntry::kLogFiles, {t.dir / "r.log"}); }, true,
       true},
      {"a list file", [&](FormModelTest& t) { t.Add(FilterEntry::kListFiles, {lst}); }, true, true},
      {"cleared", [](FormModelTest& t) { t.model->ClearList(); }, false, false},
  };
  // The rows run one after another on the same form, so their order matters. The last one clears a
  // list that came from a list file: the mode is still a replay, and it is the empty list that
  // turns the commands off.
  for (const auto& row : rows) {
    row.act(*this);
    EXPECT_EQ(model->Enabled(Command::kProcess), row.process) << row.what;
    EXPECT_EQ(model->Enabled(Command::kCheck), row.check) << row.what;
    // Preview has no column of its own: it is expected to go with Check in each row.
    EXPECT_EQ(model->Enabled(Command::kPreview), row.check) << row.what;
  }
}

// --- Preview -------------------------------------------------------------------

class FormPreviewTest : public FormModelTest {
 public:
  FormPreviewTest() {
    test::ExtractTextAndFontProject(dir.Path(), {"HELLO"});
    // The browser belongs to this one model. Restart() would build a new form without it, so tests
    // of this fixture must set it again if they restart.
    model->SetBrowser(&browser);
    Add(FilterEntry::kLogFiles, {dir / "text/result.log", dir / "font/result.log"});
  }

  // Writes the page into `folder`, as chosen in the chooser, and waits until
  // the window's thread has handled the end of the work.
  void PreviewInto(const std::string& folder) {
    dialogs->WillChoose(folder);
    model->Preview();
    // Preview returns while the worker may still be writing. Only here are the end's posted steps
    // handled, so the journal, the boxes and the browser can be checked afterwards.
    test::WaitForRunEnd(ui, *view);
  }

  test::RecordingBrowser browser;
};

TEST_F(FormPreviewTest, PreviewAsksForTheFolderWritesThePageThereAndOpensIt) {
  fs::create_directories(dir / "view");
  PreviewInto(dir / "view");
  const std::string page = test::InFolder(dir / "view", "preview.html");
  // Comparing the whole list also proves that the page was opened only once.
  EXPECT_EQ(browser.opened, Entries{page});
  EXPECT_TRUE(fs::exists(page));
  EXPECT_EQ(model->JournalLines(), Entries{"Preview written to " + page});
  // The confirmed chooser moves the current folder, though not the working folder, as the next
  // test shows.
  EXPECT_EQ(model->CurrentFolder(), dir / "view");
}

// The page's folder is asked for as such, and is no working folder: the next
// run's chooser still starts in the last one.
TEST_F(FormPreviewTest, PreviewAsksOnlyForThePagesFolder) {
  fs::create_directories(dir / "work");
  dialogs->WillChoose(dir / "work");
  model->Process();
  test::WaitForRunEnd(ui, *view);
  fs::create_directories(dir / "view");
  PreviewInto(dir / "view");
  ASSERT_EQ(dialogs->folder_requests.size(), 2u);
  // Request 0 was the one from Process. This one has its own title but still starts in the last
  // working folder; its last member is true here, as for a run, and false for a check.
  EXPECT_EQ(dialogs->folder_requests[1],
            (app::FolderRequest{"Select the folder for the preview page", dir / "work", true}));
  EXPECT_EQ(model->WorkDir(), dir / "work");
  // The third chooser is cancelled because only the folder it starts in matters. By now the
  // current folder is "view", so a start in "work" shows that the working folder is remembered
  // separately.
  dialogs->WillCancelFolder();
  model->Process();
  EXPECT_EQ(dialogs->folder_starts.back(), dir / "work");
}

TEST_F(FormPreviewTest, ABrowserThatCannotBeStartedIsReportedWithThePagesPath) {
  // Only the start of the browser fails. The page is still written and its journal line is the
  // same as after a success, so the box is a warning that gives the path, not an error.
  browser.starts = false;
  fs::create_directories(dir / "view");
  PreviewInto(dir / "view");
  const std::string page = test::InFolder(dir / "view", "preview.html");
  EXPECT_EQ(dialogs->boxes,
            Entries{"warning:The preview page was written, but the system's browser could not be "
                    "started to show it. Open it yourself:\n" +
                    page});
  EXPECT_EQ(model->JournalLines(), Entries{"Preview written to " + page});
  EXPECT_TRUE(fs::exists(page));
}

TEST_F(FormPreviewTest, ACancelledFolderWritesAndOpensNothing) {
  // No work begins, so there is no end to wait for. Unlike a cancelled Process, which still shows
  // its completion box, a cancelled Preview shows nothing.
  dialogs->WillCancelFolder();
  model->Preview();
  EXPECT_TRUE(browser.opened.empty());
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(FormPreviewTest, AFolderThatTakesNoPageShowsTheErrorAndOpensNothing) {
  // The chosen path is a plain file, so no page can be created inside it and the write fails on
  // the worker.
  PreviewInto(dir.Write("a-file", "x"));
  EXPECT_TRUE(browser.opened.empty());
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_TRUE(dialogs->boxes[0].starts_with("error:")) << dialogs->boxes[0];
  // The box says it all: the journal stays as it was, the commands come back.
  EXPECT_TRUE(model->JournalLines().empty());
  EXPECT_EQ(Enabled(), kAllLogListCommands);
}

// The page is written on the worker thread: until the window's thread has
// handled its end, the commands are held as for a check, and nothing is opened.
TEST_F(FormPreviewTest, TheWindowHoldsItsCommandsWhileThePageIsWritten) {
  fs::create_directories(dir / "view");
  ASSERT_EQ(Enabled(), kAllLogListCommands);
  dialogs->WillChoose(dir / "view");
  model->Preview();
  // This holds however quickly the worker finishes: the end of the work counts only once the
  // window's thread handles it, and the test lets that happen in WaitForRunEnd further down.
  EXPECT_TRUE(model->Running());
  EXPECT_FALSE(model->DropsAllowed());
  // Stop is off as well, unlike during the files of a processing run: writing the page offers
  // nothing to stop.
  EXPECT_EQ(Enabled(), "Exit");
  EXPECT_TRUE(browser.opened.empty());
  model->Preview();  // a second click while the first is written does nothing
  model->Process();
  // The one request came from the first Preview. Both later calls returned before they reached the
  // folder chooser.
  EXPECT_EQ(dialogs->folder_requests.size(), 1u);

  test::WaitForRunEnd(ui, *view);
  EXPECT_FALSE(model->Running());
  EXPECT_EQ(Enabled(), kAllLogListCommands);
  EXPECT_EQ(browser.opened, Entries{test::InFolder(dir / "view", "preview.html")});
  EXPECT_TRUE(dialogs->boxes.empty());
}

// Closing while the page is written waits for it: the page is opened, then
// the window closes.
TEST_F(FormPreviewTest, ClosingWhileThePageIsWrittenClosesOnceItIsOpened) {
  fs::create_directories(dir / "view");
  dialogs->WillChoose(dir / "view");
  model->Preview();
  // False tells the window to stay open for now; the model asks for the close itself once the work
  // has ended.
  EXPECT_FALSE(model->RequestClose());
  // Earlier calls are dropped so that the list compared below holds only those made by the end of
  // the work, in their order: the journal line, the end of the run, then the close.
  view->calls.clear();
  test::WaitForRunEnd(ui, *view);
  const std::string page = test::InFolder(dir / "view", "preview.html");
  EXPECT_EQ(browser.opened, Entries{page});
  EXPECT_EQ(view->calls, (Entries{"line:Preview written to " + page, "run-finished", "close"}));
}

TEST_F(FormPreviewTest, PreviewIsNotForGameFiles) {
  // Another entry replaces the logs of the fixture and changes the mode to an extraction, which
  // has no preview.
  Add(FilterEntry::kText, {dir / "game/MENU.OFS"});
  EXPECT_FALSE(model->Enabled(Command::kPreview));
  // Called directly, past the disabled command: the model itself must refuse, without asking for a
  // folder.
  model->Preview();
  EXPECT_TRUE(dialogs->folder_starts.empty());
}

TEST_F(FormModelTest, ListCommandsSetTheCommandsAsDesigned) {
  const std::string a = dir / "A.MTD";
  const std::string b = dir / "B.MTD";
  const struct {
    const char* event;
    std::function<void(FormModelTest&)> act;
    // The names of the enabled commands, separated by spaces. Since the whole string is compared,
    // a command that is wrongly on fails the row just like one that is wrongly off.
    const char* enabled;
  } rows[] = {
      {"start-up", [](FormModelTest&) {}, "AddFiles Exit"},
      {"Add ends with a non-empty list",
       [&](FormModelTest& t) { t.Add(FilterEntry::kPackages, {a}); }, kAllListCommands},
      {"Add cancelled on an empty list",
       [](FormModelTest& t) {
         t.dialogs->WillCancelOpen();
         t.model->AddFiles();
       },
       "AddFiles Exit"},
      {"Add cancelled on a filled list",
       [&](FormModelTest& t) {
         t.Add(FilterEntry::kPackages, {a});
         t.dialogs->WillCancelOpen();
         t.model->AddFiles();
       },
       kAllListCommands},
      {"Remove leaves the list empty",
       [&](FormModelTest& t) {
         t.Add(FilterEntry::kPackages, {a, b});
         t.model->RemoveSelected({0, 1});
       },
       "AddFiles Exit"},
      {"Remove leaves entries",
       [&](FormModelTest& t) {
         t.Add(FilterEntry::kPackages, {a, b});
         t.model->RemoveSelected({0});
       },
       kAllListCommands},
      {"Clear",
       [&](FormModelTest& t) {
         t.Add(FilterEntry::kPackages, {a, b});
         t.model->ClearList();
       },
       "AddFiles Exit"},
      {"Stop without a run", [](FormModelTest& t) { t.model->StopRun(); }, "AddFiles Exit"},
  };
  for (const auto& row : rows) {
    // Each row starts from a fresh form, so rows can be added or moved freely, and a row that
    // needs a filled list has to fill it itself.
    Restart();
    row.act(*this);
    EXPECT_EQ(Enabled(), row.enabled) << row.event;
  }
}

TEST_F(FormModelTest, WhileTheOpenDialogIsUpSaveListRemoveAndProcessAreDisabled) {
  Add(FilterEntry::kPackages, {dir / "A.MTD"});
  std::string during;
  int told_before_dialog = 0;
  // The hook runs inside AddFiles, while the scripted dialog counts as open. That is the only
  // moment when the temporary state can be seen, as it is undone before the call returns.
  dialogs->while_open = [&] {
    during = Enabled();
    told_before_dialog = view->commands_changed;
  };
  // The first Add has already notified the view; the count starts again so that only this dialog's
  // notifications are seen.
  view->commands_changed = 0;
  dialogs->WillCancelOpen();
  model->AddFiles();
  EXPECT_EQ(during, "AddFiles ClearList Exit");
  // The view heard of it before the dialog came up, so it shows it.
  EXPECT_GT(told_before_dialog, 0);
}

TEST_F(FormModelTest, StopRecordsAStopRequest) {
  EXPECT_FALSE(model->StopRequested());
  // There is no run to stop, yet the request is recorded. The Stop command stays disabled all the
  // same, as it needs a file in hand.
  model->StopRun();
  EXPECT_TRUE(model->StopRequested());
  EXPECT_FALSE(model->Enabled(Command::kStop));
}

// --- Add --------------------------------------------------------------------

TEST_F(FormModelTest, AddingUnderAnotherEntryEmptiesTheListAndTheSameEntryAppendsDuplicates) {
  const std::string a = dir / "A.MTD", b = dir / "B.MAD", c = dir / "C.MTD", t = dir / "T.OFS";
  EXPECT_EQ(model->ProcessMode(), std::nullopt);
  Add(FilterEntry::kPackages, {a, b});
  // The same entry appends without looking for duplicates: {a, b} and then {b, c} give a, b, b, c.
  Add(FilterEntry::kPackages, {b, c});
  EXPECT_EQ(model->Entries(), (Entries{a, b, b, c}));
  EXPECT_EQ(model->ProcessMode(), test::Extracting("PAK"));
  Add(FilterEntry::kText, {t});
  EXPECT_EQ(model->Entries(), (Entries{t}));
  EXPECT_EQ(model->ProcessMode(), test::Extracting("OFS"));
  // The dialog will next offer entry 2, text tables, counted from one: the last confirmed entry is
  // kept along with the mode.
  EXPECT_EQ(model->OpenRequest().filter_entry, 2);
}

TEST_F(FormModelTest, EveryFilterEntrySetsItsRunMode) {
  const std::string lst = dir.Write("p.lst", "x\r\n");
  const struct {
    FilterEntry entry;
    std::string file;
    RunMode mode;
  } cases[] = {
      {FilterEntry::kPackages, dir / "A.MTD", test::Extracting("PAK")},
      {FilterEntry::kText, dir / "M.OFS", test::Extracting("OFS")},
      {FilterEntry::kFont, dir / "F.TAB", test::Extracting("FNT")},
      {FilterEntry::kListFiles, lst, RunMode::ReplayList()},
      {FilterEntry::kLogFiles, dir / "r.log", RunMode::ReplayLogs()},
      {FilterEntry::kPackagesTimAsBmp, dir / "A.MTD", test::Extracting("PAK")},
      {FilterEntry::kTextAsPo, dir / "M.OFS", test::Extracting("OFS")},
  };
  for (const auto& c : cases) {
    Add(c.entry, {c.file});
    // The two variant entries at the end of the table expect the same mode as their plain entries.
    // What tells them apart is the filter entry, which is why it is checked too.
    EXPECT_EQ(model->ProcessMode(), c.mode) << static_cast<int>(c.entry);
    EXPECT_EQ(model->OpenRequest().filter_entry, static_cast<int>(c.entry));
  }
}

TEST_F(FormModelTest, AnOpenDialogAnswerOutsideItsEntriesAddsNothing) {
  // The valid numbers are 1 to 7, so 0 and 8 lie just outside them at either end. Such an answer
  // must be dropped, not used as an index.
  for (const int entry : {0, 8, -1}) {
    dialogs->WillPick(static_cast<FilterEntry>(entry), {dir / "A.MTD"});
    model->AddFiles();
    EXPECT_EQ(model->Entries(), Entries{}) << entry;
  }
  // A valid entry with no files is ignored in the same way, and the commands held during the
  // dialog come back.
  dialogs->WillPick(FilterEntry::kPackages, {});
  model->AddFiles();
  EXPECT_EQ(model->Entries(), Entries{});
  EXPECT_EQ(Enabled(), "AddFiles Exit");
}

TEST_F(FormModelTest, AListFileReplacesTheWholeListAndOnlyTheFirstOfSeveralIsRead) {
  // One of each line end: a lone CR, a lone LF and a CRLF that counts once, then a last line with
  // no end at all. That makes four entries with no empty one between them.
  const std::string first = dir.Write("first.lst", "a.log\rb.log\nc.log\r\nd.log");
  const std::string second = dir.Write("second.lst", "z.log\r\n");
  Add(FilterEntry::kPackages, {dir / "A.MTD"});
  Add(FilterEntry::kListFiles, {first});
  EXPECT_EQ(model->Entries(),
            (Entries{dir / "a.log", dir / "b.log", dir / "c.log", dir / "d.log"}));
  // The mode is the same as before, where other entries would append; a list file replaces the
  // list even so. Of the two files picked, only the first gives its lines.
  Add(FilterEntry::kListFiles, {second, first});
  EXPECT_EQ(model->Entries(), (Entries{dir / "z.log"}));
  EXPECT_EQ(model->ProcessMode(), RunMode::ReplayList());
}

// A list file's relative lines name logs in its own folder, as the command
// line's --list takes them; an absolute line stays. Saved again anywhere,
// the list comes back the same.
TEST_F(FormModelTest, AListFilesRelativeLinesAreTakenFromItsFolderAndSaveAsFullPaths) {
  const std::string absolute = dir / "elsewhere/result.log";
  const std::string list = dir.Write("project/p.lst", "text/result.log\r\n" + absolute + "\r\n");
  Add(FilterEntry::kListFiles, {list});
  // The list's folder and the line are joined with the platform's separator, while the slash
  // inside the line stays as written.
  const Entries entries = {dir / "project" + kPathSeparator + "text/result.log", absolute};
  EXPECT_EQ(model->Entries(), entries);

  // The list is saved to another folder on purpose. Had relative lines been written, they would
  // now be taken from "moved" and name different logs.
  fs::create_directories(dir / "moved");
  dialogs->WillSaveAs(dir / "moved/p.lst");
  model->SaveList();
  model->ClearList();
  Add(FilterEntry::kListFiles, {dir / "moved/p.lst"});
  EXPECT_EQ(model->Entries(), entries);
}

TEST_F(FormModelTest, AnEmptyListFileLeavesTheListEmptyAndClearAsItWas) {
  const std::string empty = dir.Write("empty.lst", "");
  const struct {
    const char* before;
    std::function<void(FormModelTest&)> act;
    // Remove, Process and Save list are off in each case, as the list is empty. Only ClearList
    // differs: it stays on if it was on before, even though nothing is left to clear.
    const char* enabled;
  } cases[] = {
      {"a fresh form", [](FormModelTest&) {}, "AddFiles Exit"},
      {"a list of packages",
       [&](FormModelTest& t) { t.Add(FilterEntry::kPackages, {t.dir / "A.MTD"}); },
       "AddFiles ClearList Exit"},
      {"a list from another list file",
       [&](FormModelTest& t) {
         t.Add(FilterEntry::kListFiles, {t.dir.Write("x.lst", "x.log\r\n")});
       },
       "AddFiles ClearList Exit"},
  };
  for (const auto& c : cases) {
    Restart();
    c.act(*this);
    Add(FilterEntry::kListFiles, {empty});
    EXPECT_EQ(model->Entries(), Entries{}) << c.before;
    EXPECT_EQ(Enabled(), c.enabled) << c.before;
  }
}

// A file whose extension belongs to another entry would only fail in the
// run: Add says so and leaves it out; files of no known kind stay.
TEST_F(FormModelTest, AddLeavesOutFilesOfAnotherEntrysKindAndSaysWhy) {
  // Two of the four files belong to other entries and are left out. A single box names both, each
  // with its own kind, while "odd.dat" stays because its extension belongs to no entry.
  Add(FilterEntry::kText, {"A.MTD", "MENU.OFS", "odd.dat", "b.log"});
  EXPECT_EQ(model->Entries(), (Entries{"MENU.OFS", "odd.dat"}));
  EXPECT_EQ(dialogs->boxes,
            Entries{"warning:Not added, as not text tables (*.ofs): \"A.MTD\" is one of the image "
                    "packages (*.mtd, *.mad); \"b.log\" is one of the project logs (*.log). Pick "
                    "such files under their own entry."});
  EXPECT_EQ(Enabled(), kAllListCommands);

  // Nothing of the entry's kind: the list stays as it was.
  dialogs->boxes.clear();
  // The entry differs from the current one, which would normally empty the list. The files are
  // sorted out first, and as none is left, neither the list nor the mode is touched.
  Add(FilterEntry::kPackages, {"MENU.OFS"});
  EXPECT_EQ(model->Entries(), (Entries{"MENU.OFS", "odd.dat"}));
  EXPECT_EQ(model->ProcessMode(), test::Extracting("OFS"));
  EXPECT_EQ(dialogs->boxes.size(), 1u);
  // The variant of a format takes that format's files.
  dialogs->boxes.clear();
  // The extension by itself leads to the plain text entry, so the check must compare formats and
  // not entry numbers, or this file would be refused.
  Add(FilterEntry::kTextAsPo, {"MENU.OFS"});
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(FormModelTest, CancellingAddLeavesTheListAsItWas) {
  const std::string a = dir / "A.MTD";
  Add(FilterEntry::kPackages, {a, a});
  dialogs->WillCancelOpen();
  model->AddFiles();
  EXPECT_EQ(model->Entries(), (Entries{a, a}));
  EXPECT_EQ(model->ProcessMode(), test::Extracting("PAK"));
}

TEST_F(FormModelTest, AListFileThatCannotBeReadEndsAddWithItsError) {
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
      {"a list from a list file",
       FilterEntry::kListFiles,
       logs,
       {dir / "one.log", dir / "two.log"}},
  };
  for (const auto& c : cases) {
    Restart();
    Add(c.entry, {c.file});
    Add(FilterEntry::kListFiles, {missing});
    EXPECT_EQ(dialogs->boxes, std::vector<std::string>{"error:Cannot open file " + missing})
        << c.before;
    // The mode switches before the file is read, so it is a replay of a list even after a failed
    // read, also where packages were listed before.
    EXPECT_EQ(model->ProcessMode(), RunMode::ReplayList()) << c.before;
    EXPECT_EQ(model->Entries(), c.left) << c.before;
    // Remove, Process and Save list stay disabled until an Add succeeds.
    EXPECT_EQ(Enabled(), "AddFiles ClearList Exit") << c.before;
  }
}

TEST_F(FormModelTest, TheOpenDialogKeepsItsSettingsAndTheLastConfirmedEntry) {
  Add(FilterEntry::kFont, {dir / "fonts/F.TAB"});
  // The second dialog is opened only to record what it is asked for. Cancelling it changes
  // nothing, so its request shows what the first, confirmed one left behind.
  dialogs->WillCancelOpen();
  model->AddFiles();
  ASSERT_EQ(dialogs->open_requests.size(), 2u);
  const app::OpenFilesRequest& first = dialogs->open_requests[0];
  EXPECT_EQ(first.title, "Select file...");
  EXPECT_EQ(first.types, app::OpenDialogTypes());
  EXPECT_EQ(first.filter_entry, 1);
  EXPECT_EQ(first.folder, dir.Path());
  const app::OpenFilesRequest& second = dialogs->open_requests[1];
  EXPECT_EQ(second.filter_entry, 3);
  // The folder of the picked file, now that a dialog has been confirmed.
  EXPECT_EQ(second.folder, dir / "fonts");
}

TEST_F(FormModelTest, TheFirstOpenFolderIsUsedOnlyWhileItExistsAndNoDialogWasConfirmed) {
  const std::string work = dir / "work";
  const struct {
    const char* what;
    bool exists;
    std::string expected;
  } cases[] = {
      {"missing", false, dir.Path()},
      {"present", true, work},
  };
  // The order of the cases matters: "work" is created for the second one and stays in the shared
  // folder, so the missing case has to come first.
  for (const auto& c : cases) {
    if (c.exists) fs::create_directories(work);
    // The fixture builds its form without a first open folder, so each case makes its own. The
    // dialogs are declared before the form and so outlive it.
    test::ScriptedDialogs own;
    app::FormModel form(own, ui, app::FormSettings{dir.Path(), work});
    own.WillPick(FilterEntry::kPackages, {dir / "game/A.MTD"});
    form.AddFiles();
    own.WillCancelOpen();
    form.AddFiles();
    ASSERT_EQ(own.open_requests.size(), 2u) << c.what;
    EXPECT_EQ(own.open_requests[0].folder, c.expected) << c.what;
    // A confirmed dialog overrides the configured folder, and its folder is taken from the picked
    // path, although the test never creates "game".
    EXPECT_EQ(own.open_requests[1].folder, dir / "game") << c.what;
  }
}

// --- Remove and Clear ---------------------------------------------------------

TEST_F(FormModelTest, RemoveTakesOutTheSelectedEntriesAndAsksForTheFocusOnTheLast) {
  const Entries all = {dir / "A.MTD", dir / "B.MTD", dir / "C.MTD", dir / "D.MTD"};
  const struct {
    // Positions in the list as it was before the removal. Taking out {0, 2} from A, B, C, D must
    // leave B and D; removing 0 first and then 2 from the shortened list would take D instead of
    // C. The 9 in the last case is past the end and is ignored.
    std::vector<std::size_t> selected;
    Entries left;
    // The focus goes to the last entry left, even when nothing was selected. An emptied list has
    // no such entry, so the view is told only of the list.
    const char* told;
  } cases[] = {
      {{1, 2}, {all[0], all[3]}, "list+focus"},
      {{0, 2}, {all[1], all[3]}, "list+focus"},
      {{3}, {all[0], all[1], all[2]}, "list+focus"},
      {{}, all, "list+focus"},
      {{0, 1, 2, 3, 9}, {}, "list"},
  };
  for (const auto& c : cases) {
    Restart();
    Add(FilterEntry::kPackages, all);
    view->calls.clear();
    model->RemoveSelected(c.selected);
    EXPECT_EQ(model->Entries(), c.left) << c.selected.size();
    EXPECT_EQ(view->calls, std::vector<std::string>{c.told}) << c.selected.size();
  }
}

TEST_F(FormModelTest, ClearKeepsTheRunMode) {
  Add(FilterEntry::kText, {dir / "M.OFS"});
  model->ClearList();
  EXPECT_EQ(model->Entries(), Entries{});
  EXPECT_EQ(model->ProcessMode(), test::Extracting("OFS"));
}

// --- Save list and Save results -------------------------------------------------

TEST_F(FormModelTest, ASavedListComesBackWithTheSameEntriesInTheSameOrder) {
  // A repeated entry, an order that is not sorted and a name outside ASCII: sorting, dropping
  // duplicates or changing the encoding would each show up here.
  const Entries entries = {dir / "B.MTD", dir / "A.MTD", dir / "B.MTD", dir / "Игра/МЕНЮ.MAD"};
  Add(FilterEntry::kPackages, entries);
  const std::string list = dir / "lists/project.lst";
  fs::create_directories(dir / "lists");
  dialogs->WillSaveAs(list);
  model->SaveList();
  EXPECT_EQ(test::ReadFile(list),
            entries[0] + "\r\n" + entries[1] + "\r\n" + entries[2] + "\r\n" + entries[3] + "\r\n");
  EXPECT_EQ(dialogs->boxes, std::vector<std::string>{});
  EXPECT_EQ(Enabled(), kAllListCommands);
  EXPECT_EQ(model->CurrentFolder(), dir / "lists");

  model->ClearList();
  // The entries are packages, but they return through a list file. Its lines are taken as they
  // are, without the check of extensions that picked files go through.
  Add(FilterEntry::kListFiles, {list});
  EXPECT_EQ(model->Entries(), entries);
}

TEST_F(FormModelTest, TheSaveDialogsHaveTheirOwnTitlesFiltersAndExtensions) {
  dialogs->WillCancelSave();
  model->SaveList();
  dialogs->WillCancelSave();
  model->SaveJournal();
  // Cancelled dialogs are recorded as well, in the order of the calls: the list first, then the
  // journal.
  ASSERT_EQ(dialogs->save_requests.size(), 2u);
  const app::SaveFileRequest& list = dialogs->save_requests[0];
  EXPECT_EQ(list.title, "Select file...");
  EXPECT_EQ(list.types, app::SaveListTypes());
  EXPECT_EQ(list.default_suffix, "lst");
  const app::SaveFileRequest& results = dialogs->save_requests[1];
  EXPECT_EQ(results.title, "Select target...");
  EXPECT_EQ(results.types, app::SaveJournalTypes());
  EXPECT_EQ(results.default_suffix, "txt");
}

TEST_F(FormModelTest, AListThatCannotBeWrittenShowsItsErrorAndChangesNothing) {
  Add(FilterEntry::kPackages, {dir / "A.MTD"});
  // The parent folder does not exist and saving does not create it, so the file cannot be created.
  const std::string target = dir / "no such folder/project.lst";
  dialogs->WillSaveAs(target);
  model->SaveList();
  EXPECT_EQ(dialogs->boxes, std::vector<std::string>{"error:Cannot create file " + target});
  EXPECT_EQ(Enabled(), kAllListCommands);
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(FormModelTest, OnlyConfirmedDialogsMoveTheCurrentFolder) {
  const std::string start = model->CurrentFolder();
  dialogs->WillCancelOpen();
  model->AddFiles();
  dialogs->WillCancelSave();
  model->SaveList();
  EXPECT_EQ(model->CurrentFolder(), start);
  fs::create_directories(dir / "one");
  // The files come from two folders; the first one decides.
  Add(FilterEntry::kPackages, {dir / "one/A.MTD", dir / "two/B.MTD"});
  EXPECT_EQ(model->CurrentFolder(), dir / "one");
}

// --- Dropped files ---------------------------------------------------------------

TEST_F(FormModelTest, DropsFollowTheRulesOfAdd) {
  const std::string lst = dir.Write("p.lst", "one.log\r\ntwo.log\r\n");
  const std::string mtd = dir / "A.MTD", ofs = dir / "M.OFS", log = dir / "r.log";
  fs::create_directories(dir / "folder.mtd");
  const struct {
    const char* what;
    // Dropped one after another on the same form. In the refused cases the first drop fills the
    // list, so that the second has something it could wrongly change.
    std::vector<Entries> drops;
    Entries list;
    RunMode mode;
    // The start of the single box expected, or null where no box may appear. The full texts are
    // checked in the tests of file kinds.
    const char* warning;
  } cases[] = {
      {"same kind appends", {{mtd}, {mtd}}, {mtd, mtd}, test::Extracting("PAK"), nullptr},
      {"another kind replaces", {{mtd}, {ofs}}, {ofs}, test::Extracting("OFS"), nullptr},
      {"a list file gives its lines",
       {{mtd}, {lst}},
       {dir / "one.log", dir / "two.log"},
       RunMode::ReplayList(),
       nullptr},
      {"logs", {{log, log}}, {log, log}, RunMode::ReplayLogs(), nullptr},
      {"a mixed drop changes nothing",
       {{mtd}, {ofs, mtd}},
       {mtd},
       test::Extracting("PAK"),
       "warning:Cannot add these files together: text tables"},
      {"an unknown kind changes nothing",
       {{mtd}, {dir / "MENU.bin"}},
       {mtd},
       test::Extracting("PAK"),
       "warning:Cannot add \"MENU.bin\": only "},
      {"a folder changes nothing",
       {{mtd}, {dir / "folder.mtd"}},
       {mtd},
       test::Extracting("PAK"),
       "warning:Cannot add the folder \"folder.mtd\": drop the files themselves."},
      {"an empty drop changes nothing",
       {{mtd}, {}},
       {mtd},
       test::Extracting("PAK"),
       "warning:Nothing to add"},
  };
  for (const auto& c : cases) {
    Restart();
    // A drop goes straight to the model, so no answer of the open dialog is scripted.
    for (const Entries& drop : c.drops) model->AddDropped(drop);
    EXPECT_EQ(model->Entries(), c.list) << c.what;
    EXPECT_EQ(model->ProcessMode(), c.mode) << c.what;
    if (c.warning == nullptr) {
      EXPECT_EQ(dialogs->boxes, std::vector<std::string>{}) << c.what;
    } else {
      ASSERT_EQ(dialogs->boxes.size(), 1u) << c.what;
      // Searching backwards from position 0 can match only at the very start, so the result is 0
      // for a box that begins with the text and npos otherwise.
      EXPECT_EQ(dialogs->boxes[0].rfind(c.warning, 0), 0u) << c.what << ": " << dialogs->boxes[0];
    }
  }
}

}  // namespace
}  // namespace eitool
