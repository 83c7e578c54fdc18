#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstdint>

#include "core/run/processing_run.h"
#include "core/run/run_modes.h"
#include "gui/dialogs.h"
#include "gui/run_thread.h"

class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace eitool::gui {

class FileListBox;

/// The window: the file list with its commands, the results journal, the
/// run's status controls, and the Process command that runs the engine on a
/// worker thread while the window stays usable.
class TMainForm : public QWidget {
  Q_OBJECT

 public:
  /// `dialogs` asks the user (it must outlive the window); `runner` is what a
  /// run executes on the worker thread: the engine, or a stand-in in tests.
  explicit TMainForm(Dialogs& dialogs, RunThread::Runner runner = RunProcess,
                     QWidget* parent = nullptr);
  /// Stops a run still in progress and waits for it.
  ~TMainForm() override;

  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // The controls, public as a form designer leaves them; owned by the window.
  QFrame* ToolBar1 = nullptr;
  QToolButton* BAddLog = nullptr;
  QToolButton* BRemLog = nullptr;
  QToolButton* BProcess = nullptr;
  QToolButton* BCheck = nullptr;  ///< checks the listed logs, writing nothing
  QToolButton* BExit = nullptr;
  FileListBox* LogList = nullptr;
  QToolButton* BSaveList = nullptr;
  QTextEdit* Results = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QProgressBar* Progress = nullptr;
  QLabel* CurrentMessage = nullptr;
  QPushButton* Stop = nullptr;
  QPushButton* SaveLog = nullptr;
  QLabel* Extracted = nullptr;
  QProgressBar* Total = nullptr;
  QToolButton* BClearAll = nullptr;

  /// The three file dialogs' settings; SelectLog's filter entry is the one
  /// the user last confirmed, and names the format of the next run.
  OpenFilesRequest SelectLog;
  SaveFileRequest SaveLST;
  SaveFileRequest SaveRes;

  /// The run mode of the listed entries; no mode (0) until the first confirmed Add.
  RunMode ProcessMode{};

  /// Where the folder chooser opens and the file dialogs start: moved by every
  /// confirmed file dialog and by every chosen working folder.
  const QString& CurrentFolder() const { return current_folder_; }
  /// The working folder of the current or last run.
  const QString& WorkDir() const { return work_dir_; }
  /// True while a run is in progress on the worker thread.
  bool Running() const { return run_thread_.Active(); }
  /// True once Stop was used (or the window closed) since the last run began.
  bool StopRequested() const { return stop_request_.load(); }
  /// The journal's lines, as Save results writes them.
  QStringList ResultsLines() const;

  /// Adds files dropped on the list as if picked under the filter entry their
  /// extension matches; a drop that mixes kinds is refused with a message.
  void AddDroppedFiles(const QStringList& paths);

 public slots:
  void BAddLogClick();
  void BSaveListClick();
  void BRemLogClick();
  void BClearAllClick();
  void BProcessClick();
  void BCheckClick();
  void BExitClick();
  void StopClick();
  void SaveLogClick();

 signals:
  /// A Process command has ended: its final box or error box was shown.
  void RunFinished();
  /// The window has closed; the application ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void AppendResult(const QString& line);
  void ShowStatus(const QString& text);
  void OnFileStarted();
  void OnFileFinished();
  void OnRunCompleted();
  void OnRunFailed(const QString& message);

 private:
  void BuildLayout();
  void ConnectRun();
  int ResultsLineCount() const;
  /// Add's steps after the dialog: mode, emptying, list file or paths. False
  /// when an error ended it (already shown).
  bool AddPicked(int filter_entry, const QStringList& files);
  /// Enables Clear, Remove, Process and Save list when the list holds entries.
  void EnableListCommandsWhenFilled();
  void MoveCurrentFolderTo(const QString& file);
  QString SelectLogFolder() const;
  void ShowError(const QString& message);
  /// Disables the commands that would change the list or start another run,
  /// and gives them back their earlier state afterwards.
  void HoldCommandsForRun();
  /// Process and, for project logs, Check: enabled and disabled together.
  void SetProcessEnabled(bool enabled);
  /// Process (or Check): the folder chooser, then the run on the worker.
  void StartRun(bool check_only);
  void ReleaseCommandsAfterRun();
  void EndRun();

  Dialogs& dialogs_;
  QString current_folder_;
  QString work_dir_;
  bool folder_moved_by_dialog_ = false;
  bool close_requested_ = false;
  std::array<bool, 5> held_commands_{};
  // Declared before the thread, which holds a reference to it.
  std::atomic<bool> stop_request_{false};
  RunThread run_thread_;
};

}  // namespace eitool::gui
