#include "app/form_model.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "app/file_kinds.h"
#include "app/form_texts.h"
#include "app/journal_rtf.h"
#include "core/platform/file_system.h"
#include "core/platform/lines.h"
#include "core/platform/paths.h"
#include "core/platform/text_format.h"
#include "core/preview/preview_page.h"
#include "core/project/project_log.h"
#include "core/run/processing_run.h"

namespace eitool::app {

namespace {

constexpr const char* kOperationComplete = "Operation complete!";
constexpr const char* kProcessStatus = "Process status:";
constexpr const char* kOperationStatus = "Operation status";
constexpr const char* kReplaceQuestion = "\n\nReplace them with what the extraction writes?";
constexpr const char* kStoppingToClose =
    "Stopping: the window closes when the file in hand is done.";

// "Check found 2 errors and 1 warning; see the journal": a count of none is
// left out.
std::string CheckFoundMessage(int errors, int warnings) {
  std::string found;
  if (errors > 0) found = Counted(errors, "error");
  if (errors > 0 && warnings > 0) found += " and ";
  if (warnings > 0) found += Counted(warnings, "warning");
  return "Check found " + found + "; see the journal";
}

std::string BrowserNotStarted(const std::string& page) {
  return "The preview page was written, but the system's browser could not be started to show "
         "it. Open it yourself:\n" +
         page;
}

// A chosen folder without the separators a dialog may leave at its end; a
// root ("/", "C:\") keeps its own.
std::string WithoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && IsPathSeparator(folder.back()) &&
         !(folder.size() == 3 && folder[1] == ':')) {
    folder.pop_back();
  }
  return folder;
}

}  // namespace

FormModel::FormModel(Dialogs& dialogs, UiThread& ui, FormSettings settings,
                     RunWorker::Runner runner)
    : dialogs_(dialogs),
      ui_(ui),
      extracted_(texts::kExtractedAtStart),
      current_folder_(std::move(settings.current_folder)),
      first_open_folder_(std::move(settings.first_open_folder)),
      work_dir_(current_folder_),
      worker_(std::move(runner), stop_request_, ui) {
  // The open dialog's default extension "*" stands for any extension, which
  // is what the dialogs do when they are given none.
  open_request_ = {"Select file...", OpenDialogTypes(), 1, {}};
  save_list_request_ = {"Select file...", SaveListTypes(), "lst", {}};
  save_journal_request_ = {"Select target...", SaveJournalTypes(), "txt", {}};
  enabled_[static_cast<std::size_t>(Command::kAddFiles)] = true;
  enabled_[static_cast<std::size_t>(Command::kExit)] = true;
}

// The worker's destructor stops and joins a run still in progress.
FormModel::~FormModel() = default;

void FormModel::Tell(const std::function<void(FormView&)>& change) {
  if (view_ != nullptr) change(*view_);
}

// --- Enabled states -----------------------------------------------------------

void FormModel::SetEnabled(Command command, bool enabled) {
  bool& state = enabled_[static_cast<std::size_t>(command)];
  if (state == enabled) return;
  state = enabled;
  Tell([](FormView& view) { view.CommandsChanged(); });
}

void FormModel::SetEnabled(std::initializer_list<Command> commands, bool enabled) {
  for (const Command command : commands) SetEnabled(command, enabled);
}

void FormModel::SetProcessEnabled(bool enabled) {
  SetEnabled(Command::kProcess, enabled);
  // Only project logs can be checked: a check replays them writing nothing.
  SetEnabled(Command::kCheck, enabled && process_mode_ && process_mode_->IsReplay());
  // The preview reads what a check reads: it goes with Check.
  SetEnabled(Command::kPreview, Enabled(Command::kCheck));
}

void FormModel::EnableListCommandsWhenFilled() {
  if (entries_.empty()) return;
  SetEnabled({Command::kClearList, Command::kRemoveSelected, Command::kSaveList}, true);
  SetProcessEnabled(true);
}

// While the open dialog is up (or a drop is being added), nothing may use the
// list as it was.
void FormModel::DisableListCommandsForAdd() {
  SetEnabled({Command::kRemoveSelected, Command::kSaveList}, false);
  SetProcessEnabled(false);
}

// --- File list commands -------------------------------------------------------

void FormModel::MoveCurrentFolderTo(const std::string& file) {
  current_folder_ = std::string(FolderPart(file));
  folder_moved_by_dialog_ = true;
}

std::string FormModel::OpenDialogFolder() const {
  const bool first_applies = !folder_moved_by_dialog_ && !first_open_folder_.empty();
  if (first_applies && system::IsFolder(first_open_folder_)) return first_open_folder_;
  return current_folder_;
}

bool FormModel::AddPicked(int filter_entry, const std::vector<std::string>& files) {
  const RunMode mode = OpenDialogEntries()[static_cast<std::size_t>(filter_entry) - 1].mode;
  if (mode != process_mode_) entries_.clear();
  process_mode_ = mode;
  open_request_.filter_entry = filter_entry;
  if (!mode.IsListReplay()) {
    entries_.insert(entries_.end(), files.begin(), files.end());
    Tell([](FormView& view) { view.ListChanged(false); });
    return true;
  }
  // Several list files picked at once: only the first is read.
  Lines lines;
  try {
    lines = LoadListFile(files.front());
  } catch (const std::exception& error) {
    Tell([](FormView& view) { view.ListChanged(false); });
    dialogs_.Error(error.what());
    return false;
  }
  entries_.assign(lines.begin(), lines.end());
  Tell([](FormView& view) { view.ListChanged(false); });
  return true;
}

void FormModel::AddFiles() {
  if (Running()) return;
  DisableListCommandsForAdd();
  OpenFilesRequest request = open_request_;
  request.folder = OpenDialogFolder();
  const std::optional<PickedFiles> picked = dialogs_.OpenFiles(request);
  if (picked && !picked->files.empty() && picked->filter_entry >= 1 &&
      picked->filter_entry <= static_cast<int>(OpenDialogEntries().size())) {
    MoveCurrentFolderTo(picked->files.front());
    // A file of another kind would only fail in the run: said now, not added.
    const PickSortedOut sorted = SortOutOtherKinds(picked->filter_entry, picked->files);
    if (!sorted.refusal.empty()) dialogs_.Warning(sorted.refusal);
    if (!sorted.kept.empty() && !AddPicked(picked->filter_entry, sorted.kept)) return;
  }
  EnableListCommandsWhenFilled();
}

void FormModel::AddDropped(const std::vector<std::string>& paths) {
  if (Running()) return;
  const std::variant<int, RefusedDrop> kind = FilterEntryOfDrop(paths);
  if (const auto* refused = std::get_if<RefusedDrop>(&kind)) {
    dialogs_.Warning(refused->message);
    return;
  }
  DisableListCommandsForAdd();
  if (!AddPicked(std::get<int>(kind), paths)) return;
  EnableListCommandsWhenFilled();
}

void FormModel::RemoveSelected(const std::vector<std::size_t>& selected) {
  if (Running()) return;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (std::find(selected.begin(), selected.end(), i) == selected.end()) {
      kept.push_back(std::move(entries_[i]));
    }
  }
  entries_ = std::move(kept);
  Tell([this](FormView& view) { view.ListChanged(!entries_.empty()); });
  if (!entries_.empty()) return;
  SetEnabled({Command::kClearList, Command::kRemoveSelected, Command::kSaveList}, false);
  SetProcessEnabled(false);
}

void FormModel::ClearList() {
  if (Running()) return;
  entries_.clear();
  Tell([](FormView& view) { view.ListChanged(false); });
  SetEnabled({Command::kClearList, Command::kRemoveSelected, Command::kSaveList}, false);
  SetProcessEnabled(false);
}

std::optional<std::string> FormModel::AskWhereToSave(const SaveFileRequest& settings) {
  SaveFileRequest request = settings;
  request.folder = current_folder_;
  std::optional<std::string> path = dialogs_.SaveFile(request);
  if (path) MoveCurrentFolderTo(*path);
  return path;
}

void FormModel::SaveList() {
  const std::optional<std::string> path = AskWhereToSave(save_list_request_);
  if (!path) return;
  try {
    SaveLines(*path, Lines(entries_.begin(), entries_.end()));
  } catch (const std::exception& error) {
    dialogs_.Error(error.what());
  }
}

void FormModel::SaveJournal() {
  const std::optional<std::string> path = AskWhereToSave(save_journal_request_);
  if (!path) return;
  std::optional<std::vector<std::string>> shown;
  if (view_ != nullptr) shown = view_->JournalAsShown();
  try {
    SaveJournalRtf(*path, shown ? *shown : journal_);
  } catch (const std::exception& error) {
    dialogs_.Error(error.what());
    return;
  }
  dialogs_.Information(std::string(FileNamePart(*path)), kOperationStatus);
  SetEnabled(Command::kSaveJournal, false);
}

void FormModel::StopRun() {
  stop_request_.store(true);
  SetEnabled(Command::kStop, false);
}

bool FormModel::RequestClose() {
  if (!Running()) return true;
  // The run ends at its next stopping point; the window closes then.
  close_requested_ = true;
  StopRun();
  StatusChanged(kStoppingToClose);
  return false;
}

// --- The run ------------------------------------------------------------------

std::string FormModel::NextWorkDir() const {
  return work_dir_chosen_ ? work_dir_ : current_folder_;
}

// The chooser starts in the last working folder: the next run most often
// goes where the last one went, not into the game's folder the file dialog
// moved to. Before the first run, where the dialogs were.
void FormModel::StartRun(bool check_only) {
  if (entries_.empty() || Running()) return;
  JournalCleared();
  work_dir_ = NextWorkDir();
  // A check writes nothing: it does not create the folder either.
  const std::optional<std::string> folder = dialogs_.ChooseFolder(
      {std::string(check_only ? texts::kCheckFolderTitle : texts::kFolderChooserTitle), work_dir_,
       !check_only});
  if (!folder) {
    dialogs_.Information(kOperationComplete, kProcessStatus);
    Tell([](FormView& view) { view.RunFinished(); });
    return;
  }
  work_dir_ = WithoutTrailingSeparators(*folder);
  work_dir_chosen_ = true;
  current_folder_ = work_dir_;

  const DialogEntry& entry =
      OpenDialogEntries()[static_cast<std::size_t>(open_request_.filter_entry) - 1];
  RunRequest request;
  request.files = Lines(entries_.begin(), entries_.end());
  request.mode = entry.mode;
  request.options = entry.options;
  request.work_dir = work_dir_;
  request.check_only = check_only;
  BeginRun(std::move(request));
}

// Measuring a large project takes a while: the page is written on the
// worker thread, as a run is, and the window holds the commands meanwhile.
void FormModel::Preview() {
  if (entries_.empty() || Running() || !Enabled(Command::kPreview)) return;
  // The page's folder is no working folder: the logs still resolve against
  // the last one, and the next run starts there.
  const std::optional<std::string> folder =
      dialogs_.ChooseFolder({std::string(texts::kPreviewFolderTitle), current_folder_, true});
  if (!folder) return;
  const std::string page_folder = WithoutTrailingSeparators(*folder);
  current_folder_ = page_folder;
  // Written on the worker thread, read on this one once the work has ended.
  auto page = std::make_shared<std::string>();
  HoldCommandsForRun();
  stop_request_.store(false);
  worker_.StartWork(
      [page, work_dir = NextWorkDir(), logs = Lines(entries_.begin(), entries_.end()),
       page_folder](RunReporter&) { *page = WritePreview(work_dir, logs, page_folder); },
      *this, [this, page](const RunWorker::Ending& ending) { PreviewEnded(ending, *page); });
}

void FormModel::PreviewEnded(const RunWorker::Ending& ending, const std::string& page) {
  ReleaseCommandsAfterRun();
  if (ending.error) {
    dialogs_.Error(*ending.error);
  } else {
    JournalLineAdded("Preview written to " + page);
    // The page is there all the same: the translator opens it by its path.
    if (browser_ == nullptr || !browser_->Open(page)) dialogs_.Warning(BrowserNotStarted(page));
  }
  Tell([](FormView& view) { view.RunFinished(); });
  if (close_requested_) Tell([](FormView& view) { view.CloseWindow(); });
}

void FormModel::BeginRun(RunRequest request) {
  last_request_ = request;
  counting_extracted_ = !request.mode.IsReplay() && !request.check_only;
  extracted_files_ = 0;
  file_just_finished_ = false;
  ShowExtracted(counting_extracted_ ? texts::ExtractedCount(0) : std::string());
  HoldCommandsForRun();
  stop_request_.store(false);
  worker_.Start(std::move(request), *this,
                [this](const RunWorker::Ending& ending) { RunEnded(ending); });
}

void FormModel::HoldCommandsForRun() {
  running_ = true;
  held_ = enabled_;
  SetEnabled({Command::kAddFiles, Command::kSaveList, Command::kRemoveSelected,
              Command::kClearList},
             false);
  SetProcessEnabled(false);
  // Drops follow the run, not any one command: the view looks again.
  Tell([](FormView& view) { view.CommandsChanged(); });
}

void FormModel::ReleaseCommandsAfterRun() {
  running_ = false;
  for (const Command command :
       {Command::kAddFiles, Command::kSaveList, Command::kRemoveSelected, Command::kClearList}) {
    SetEnabled(command, held_[static_cast<std::size_t>(command)]);
  }
  SetProcessEnabled(held_[static_cast<std::size_t>(Command::kProcess)]);
  Tell([](FormView& view) { view.CommandsChanged(); });
}

void FormModel::JournalCleared() {
  journal_.clear();
  Tell([](FormView& view) { view.JournalCleared(); });
}

void FormModel::StatusChanged(std::string_view text) {
  status_ = text;
  Tell([this](FormView& view) { view.StatusChanged(status_); });
}

void FormModel::ProgressChanged(int position) {
  Tell([position](FormView& view) { view.ProgressChanged(position); });
}

// A file counts as extracted once the run moves on past it: after every
// file whose handler returned, the run moves the whole-run bar, while a file
// abandoned at a stop request gets its journal line first.
void FormModel::TotalChanged(int position) {
  if (file_just_finished_ && counting_extracted_) {
    ShowExtracted(texts::ExtractedCount(++extracted_files_));
  }
  file_just_finished_ = false;
  Tell([position](FormView& view) { view.TotalChanged(position); });
}

void FormModel::JournalLineAdded(std::string_view line) {
  file_just_finished_ = false;
  journal_.emplace_back(line);
  Tell([this](FormView& view) { view.JournalLineAdded(journal_.back()); });
}

void FormModel::FileStarted() {
  Tell([](FormView& view) { view.FocusJournal(); });
  SetEnabled(Command::kSaveJournal, false);
  if (close_requested_) {
    stop_request_.store(true);  // a run that began after the close still stops
    return;
  }
  SetEnabled(Command::kStop, true);
}

void FormModel::FileFinished() {
  file_just_finished_ = true;
  SetEnabled(Command::kStop, false);
  if (!journal_.empty()) SetEnabled(Command::kSaveJournal, true);
}

// The run empties the label as it finishes; the form keeps the count shown,
// so that the window says what the run extracted.
void FormModel::ShowExtracted(std::string text) {
  if (text == extracted_) return;
  extracted_ = std::move(text);
  Tell([this](FormView& view) { view.ExtractedChanged(extracted_); });
}

// An extraction that found edited files asks before it replaces them: Yes
// runs it again, allowed to; No leaves the files and says why in the journal.
bool FormModel::ReplaceAfterAsking(const std::string& refusal) {
  if (!dialogs_.Question(refusal + kReplaceQuestion)) {
    JournalLineAdded(refusal);
    return false;
  }
  RunRequest request = last_request_;
  request.overwrite = true;
  BeginRun(std::move(request));
  return true;
}

// However the run ended (done, stopped, failed), nothing of it is in hand
// any more: no file in the status line, bars at rest, nothing to stop.
void FormModel::ShowRunOver() {
  StatusChanged("");
  ProgressChanged(0);
  TotalChanged(0);
  SetEnabled(Command::kStop, false);
}

// A check that found problems says so, not that all went well; the
// journal lists them.
void FormModel::ShowCompletion(const RunWorker::Ending& ending) {
  if (last_request_.check_only && (ending.check_errors > 0 || ending.check_warnings > 0)) {
    dialogs_.Warning(CheckFoundMessage(ending.check_errors, ending.check_warnings));
    return;
  }
  dialogs_.Information(kOperationComplete, kProcessStatus);
}

void FormModel::RunEnded(const RunWorker::Ending& ending) {
  ReleaseCommandsAfterRun();
  ShowRunOver();
  const std::optional<std::string>& error = ending.error;
  const bool may_replace = error && ending.replacement_refused && !close_requested_;
  if (may_replace && ReplaceAfterAsking(*error)) return;
  // The journal keeps what the box says, for Save results and for later.
  if (error && !may_replace) JournalLineAdded(*error);
  // The journal that tells how the run ended can be saved, a failure's too.
  if (!journal_.empty()) SetEnabled(Command::kSaveJournal, true);
  if (error && !may_replace) {
    dialogs_.Error(*error);
  } else if (!error && !close_requested_) {
    ShowCompletion(ending);
  }
  Tell([](FormView& view) { view.RunFinished(); });
  if (close_requested_) Tell([](FormView& view) { view.CloseWindow(); });
}

}  // namespace eitool::app
