#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "app/browser.h"
#include "app/dialogs.h"
#include "app/open_dialog_entries.h"
#include "app/run_worker.h"
#include "app/ui_thread.h"
#include "core/run/observer.h"

// The window's logic without any toolkit: the file list and its mode, the
// enabled state of every command, the dialogs, the run on a worker thread,
// the journal, Stop and closing. A view (Qt, Win32) shows the model and turns
// clicks into its commands; it holds no rule of its own.
namespace eitool::app {

/// Every command of the window whose enabled state the model decides.
enum class Command : std::size_t {
  kAddFiles,        ///< add files to the list (tool bar)
  kSaveList,        ///< save the list as a list file (tool bar)
  kRemoveSelected,  ///< remove the selected entries (tool bar)
  kClearList,       ///< empty the list (tool bar)
  kProcess,         ///< run the listed files (tool bar)
  kCheck,           ///< check the listed project logs, writing nothing (tool bar)
  kExit,            ///< close the window (tool bar)
  kStop,            ///< stop the run after the file in hand (Process group)
  kSaveJournal,     ///< save the journal as RTF ("Save results", Process group)
  kPreview,         ///< write the listed project's preview page and open it (tool bar)
};
/// How many commands there are: the last one counts them.
inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(Command::kPreview) + 1;

/// What the model tells its view; every call comes on the window's thread.
class FormView {
 public:
  virtual ~FormView() = default;

  /// The list's entries changed: show Entries() again. `focus_last` asks for
  /// the focus mark on the last entry, without selecting it (after Remove).
  virtual void ListChanged(bool focus_last) = 0;
  /// Some command's enabled state changed: show Enabled() again.
  virtual void CommandsChanged() = 0;
  /// The journal was emptied.
  virtual void JournalCleared() = 0;
  /// A line was appended to the journal.
  virtual void JournalLineAdded(const std::string& line) = 0;
  /// The status line reads `text`.
  virtual void StatusChanged(const std::string& text) = 0;
  /// The per-file bar moved (0 to 100).
  virtual void ProgressChanged(int position) = 0;
  /// The whole-run bar moved (0 to 100).
  virtual void TotalChanged(int position) = 0;
  /// The "Extracted" label reads `text`; empty: the label is hidden.
  virtual void ExtractedChanged(const std::string& text) = 0;
  /// A file was handed to its handler: the journal takes the focus.
  virtual void FocusJournal() = 0;
  /// The window may close now: the model asked for it after a run ended.
  virtual void CloseWindow() = 0;
  /// A Process, Check or Preview command has ended: its last box was shown.
  virtual void RunFinished() {}
  /// The journal as the window shows it, where the user may have edited it
  /// before saving; nothing when the view shows exactly JournalLines().
  virtual std::optional<std::vector<std::string>> JournalAsShown() const { return std::nullopt; }
};

/// Where the form starts.
struct FormSettings {
  std::string current_folder;  ///< where dialogs open at first (the process's folder)
  /// Where the open dialog opens until a dialog was confirmed, when that folder
  /// exists (C:\work on Windows); empty for none.
  std::string first_open_folder;
};

class FormModel : private RunObserver {
 public:
  /// `dialogs` and `ui` must outlive the model; `runner` is what a run
  /// executes on the worker thread: the engine, or a stand-in in tests.
  FormModel(Dialogs& dialogs, UiThread& ui, FormSettings settings,
            RunWorker::Runner runner = RunProcess);
  /// Stops a run still in progress and waits for it.
  ~FormModel() override;

  FormModel(const FormModel&) = delete;
  FormModel& operator=(const FormModel&) = delete;

  /// The view to tell of changes; null for none. Set it before any command.
  void SetView(FormView* view) { view_ = view; }
  /// The browser Preview opens its page in; null for none.
  void SetBrowser(Browser* browser) { browser_ = browser; }

  // --- Commands, as the view's buttons and drops give them -----------------
  void AddFiles();
  /// Files dropped on the list, added as if picked under the filter entry
  /// their extension matches; a drop that mixes kinds is refused with a warning.
  void AddDropped(const std::vector<std::string>& paths);
  /// Removes the entries at these indices (the list's selection).
  void RemoveSelected(const std::vector<std::size_t>& selected);
  void ClearList();
  void SaveList();
  void Process() { StartRun(false); }
  void Check() { StartRun(true); }
  /// Asks for the folder the page goes to, writes the listed project's
  /// preview.html there on the worker thread and, once written, opens it in
  /// the browser.
  void Preview();
  void StopRun();
  /// Saves the journal as RTF.
  void SaveJournal();
  /// The user asks to close the window (Exit or the close box). True when it
  /// may close now; during a run, false: the run is asked to stop, and the
  /// view's CloseWindow comes once it has ended.
  bool RequestClose();

  // --- State -------------------------------------------------------------
  bool Enabled(Command command) const { return enabled_[static_cast<std::size_t>(command)]; }
  /// False during a run: drops are not even accepted then.
  bool DropsAllowed() const { return !Running(); }
  const std::vector<std::string>& Entries() const { return entries_; }
  /// The run mode of the listed entries; none until the first confirmed Add.
  std::optional<RunMode> ProcessMode() const { return process_mode_; }
  /// The journal's lines, as Save results writes them.
  const std::vector<std::string>& JournalLines() const { return journal_; }
  const std::string& Status() const { return status_; }
  /// What the "Extracted" label reads: how many files the current or last
  /// extraction extracted; empty (hidden) for a replay or a check, where it
  /// would mean nothing.
  const std::string& Extracted() const { return extracted_; }
  /// Where the folder chooser opens and the file dialogs start: moved by every
  /// confirmed file dialog and by every chosen working folder.
  const std::string& CurrentFolder() const { return current_folder_; }
  /// The working folder of the current or last run; where the next run's
  /// folder chooser starts.
  const std::string& WorkDir() const { return work_dir_; }
  bool Running() const { return running_; }
  /// True once Stop was used (or the window closed) since the last run began.
  bool StopRequested() const { return stop_request_.load(); }

  /// The open dialog's settings; its filter entry is the one the user last
  /// confirmed, and gives the next run its mode.
  const OpenFilesRequest& OpenRequest() const { return open_request_; }

 private:
  void SetEnabled(Command command, bool enabled);
  void SetEnabled(std::initializer_list<Command> commands, bool enabled);
  /// Process and, for project logs, Check: enabled and disabled together.
  void SetProcessEnabled(bool enabled);
  void EnableListCommandsWhenFilled();
  void DisableListCommandsForAdd();
  bool AddPicked(int filter_entry, const std::vector<std::string>& files);
  void MoveCurrentFolderTo(const std::string& file);
  /// The save dialog with `settings`, opened in the current folder; the
  /// folder moves to where a confirmed file goes.
  std::optional<std::string> AskWhereToSave(const SaveFileRequest& settings);
  std::string OpenDialogFolder() const;
  /// Where the next run's chooser starts and a preview resolves its logs.
  std::string NextWorkDir() const;
  void StartRun(bool check_only);
  void BeginRun(RunRequest request);
  void HoldCommandsForRun();
  void ReleaseCommandsAfterRun();

  // The run's reports, handed over on the window's thread.
  void JournalCleared() override;
  void StatusChanged(std::string_view text) override;
  void ProgressChanged(int position) override;
  void TotalChanged(int position) override;
  void JournalLineAdded(std::string_view line) override;
  void FileStarted() override;
  void FileFinished() override;
  void ShowExtracted(std::string text);
  void ShowRunOver();
  void ShowCompletion(const RunWorker::Ending& ending);
  void RunEnded(const RunWorker::Ending& ending);
  /// Shows the written `page` in the browser, or the error that ended the work.
  void PreviewEnded(const RunWorker::Ending& ending, const std::string& page);
  bool ReplaceAfterAsking(const std::string& refusal);

  void Tell(const std::function<void(FormView&)>& change);

  Dialogs& dialogs_;
  // The three file dialogs' settings: add files, save the list, save the journal.
  OpenFilesRequest open_request_;
  SaveFileRequest save_list_request_;
  SaveFileRequest save_journal_request_;
  UiThread& ui_;
  FormView* view_ = nullptr;
  Browser* browser_ = nullptr;
  std::array<bool, kCommandCount> enabled_{};
  std::array<bool, kCommandCount> held_{};
  std::vector<std::string> entries_;
  std::vector<std::string> journal_;
  std::string status_;
  std::string extracted_;
  // The run in progress extracts: it counts its files in `extracted_files_`.
  bool counting_extracted_ = false;
  int extracted_files_ = 0;
  // A file's handler has returned and the run has not yet moved past it.
  bool file_just_finished_ = false;
  std::optional<RunMode> process_mode_;
  std::string current_folder_;
  std::string first_open_folder_;
  std::string work_dir_;
  bool folder_moved_by_dialog_ = false;
  bool work_dir_chosen_ = false;  // a run's folder chooser has given `work_dir_`
  bool close_requested_ = false;
  bool running_ = false;     // from the run's start to the handling of its end
  RunRequest last_request_;  // what the run in progress, or the last one, was asked
  // Declared before the worker, which holds a reference to it.
  std::atomic<bool> stop_request_{false};
  RunWorker worker_;
};

}  // namespace eitool::app
