#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/form_model.h"
#include "app/ui_thread.h"
#include "core/run/processing_run.h"

class QAbstractButton;
class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTextEdit;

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

/// The window: a view of the form model (app/form_model.h), read alike with
/// the Win32 MainWindow. It lays out the controls, turns clicks and drops
/// into the model's commands and shows what the model tells it; every rule of
/// the form lives in the model.
class MainWindow : public QWidget, private app::FormView {
  Q_OBJECT

 public:
  /// `dialogs` asks the user (it must outlive the window); `runner` is what a
  /// run executes on the worker thread: the engine, or a stand-in in tests.
  explicit MainWindow(app::Dialogs& dialogs, app::RunWorker::Runner runner = RunProcess,
                      QWidget* parent = nullptr);
  /// Stops a run still in progress and waits for it.
  ~MainWindow() override;

  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// The form this window shows.
  app::FormModel& Model() { return model_; }
  const app::FormModel& Model() const { return model_; }
  /// The button that gives `command` (a tool button, Stop or Save results).
  QAbstractButton* Button(app::Command command) const;
  /// The journal's lines as the window shows them.
  QStringList JournalShown() const;

  /// Adds files dropped on the list (the model decides what they are).
  void AddDroppedFiles(const QStringList& paths);

 signals:
  /// A Process or Check command has ended: its final box or error box was shown.
  void RunEnded();
  /// The window has closed; the application ends.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildLayout();
  void BuildToolBar();
  void BuildProcessGroup();
  void ConnectCommands();
  void RemoveSelected();
  int JournalLineCount() const;

  // What the model tells the window.
  void ListChanged(bool focus_last) override;
  void CommandsChanged() override;
  void JournalCleared() override;
  void JournalLineAdded(const std::string& line) override;
  void StatusChanged(const std::string& text) override;
  void ProgressChanged(int position) override;
  void TotalChanged(int position) override;
  void ExtractedChanged(const std::string& text) override;
  void FocusJournal() override;
  void CloseWindow() override { close(); }
  void RunFinished() override { emit RunEnded(); }
  std::optional<std::vector<std::string>> JournalAsShown() const override;

  QtUiThread ui_;
  app::FormModel model_;
  // The controls, owned by the window through Qt's parent links.
  QFrame* tool_bar_ = nullptr;
  std::array<QAbstractButton*, app::kCommandCount> buttons_{};
  FileListBox* list_ = nullptr;
  QTextEdit* journal_ = nullptr;
  QGroupBox* process_group_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* extracted_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QProgressBar* total_ = nullptr;
};

}  // namespace eitool::gui
