#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/form_model.h"
#include "app/ui_thread.h"
#include "core/run/processing_run.h"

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

/// Hands the form's tasks to the window's thread through Qt's event queue;
/// tasks for a window that is gone are dropped with it.
class QtUiThread : public app::UiThread {
 public:
  explicit QtUiThread(QObject* window) : window_(window) {}
  void Post(std::function<void()> task) override;

 private:
  QObject* window_;
};

/// The window: a view of the form model (app/form_model.h). It lays out the
/// controls, turns clicks and drops into the model's commands and shows what
/// the model tells it; every rule of the form lives in the model.
class TMainForm : public QWidget, private app::FormView {
  Q_OBJECT

 public:
  /// `dialogs` asks the user (it must outlive the window); `runner` is what a
  /// run executes on the worker thread: the engine, or a stand-in in tests.
  explicit TMainForm(app::Dialogs& dialogs, app::RunWorker::Runner runner = RunProcess,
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

  /// The form this window shows.
  app::FormModel& Model() { return model_; }
  const app::FormModel& Model() const { return model_; }
  /// The journal's lines as the window shows them.
  QStringList ResultsLines() const;

  /// Adds files dropped on the list (the model decides what they are).
  void AddDroppedFiles(const QStringList& paths);

 public slots:
  void BAddLogClick() { model_.AddLog(); }
  void BSaveListClick() { model_.SaveList(); }
  void BRemLogClick();
  void BClearAllClick() { model_.ClearAll(); }
  void BProcessClick() { model_.Process(); }
  void BCheckClick() { model_.Check(); }
  void BExitClick() { close(); }
  void StopClick() { model_.StopRun(); }
  void SaveLogClick() { model_.SaveResults(); }

 signals:
  /// A Process or Check command has ended: its final box or error box was shown.
  void RunEnded();
  /// The window has closed; the application ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  int ResultsLineCount() const;

  // What the model tells the window.
  void ListChanged(bool focus_last) override;
  void CommandsChanged() override;
  void JournalCleared() override;
  void JournalLineAdded(const std::string& line) override;
  void StatusChanged(const std::string& text) override;
  void ProgressChanged(int position) override;
  void TotalChanged(int position) override;
  void ExtractedCleared() override;
  void FocusJournal() override;
  void CloseWindow() override { close(); }
  void RunFinished() override { emit RunEnded(); }
  std::optional<std::vector<std::string>> JournalAsShown() const override;

  QtUiThread ui_;
  app::FormModel model_;
};

}  // namespace eitool::gui
