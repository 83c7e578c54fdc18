#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

#include "core/run/processing_run.h"
#include "core/run/run_state.h"

namespace eitool::gui {

/// Runs the engine on one worker thread. Every observer call of the run is
/// re-emitted as a signal from that thread; receivers in the window connect
/// with queued connections, so they run on the window's thread in the order
/// the run made them, and always before Completed or Failed.
class RunThread : public QObject {
  Q_OBJECT

 public:
  /// What the thread runs: the engine itself, or a stand-in in tests.
  using Runner = std::function<RunEnd(RunState&, const RunRequest&)>;

  /// `stop` is the stop request handed to every run's RunState.
  RunThread(Runner runner, std::atomic<bool>& stop, QObject* parent = nullptr);
  /// Asks a run still in progress to stop and waits for it.
  ~RunThread() override;

  RunThread(const RunThread&) = delete;
  RunThread& operator=(const RunThread&) = delete;

  /// Starts a run; only one may be in progress.
  void Start(RunRequest request);
  /// True from Start until Join.
  bool Active() const { return worker_.joinable(); }
  /// Waits for the worker to end; called once Completed or Failed arrived.
  void Join();

 signals:
  void ResultsCleared();
  void StatusChanged(const QString& text);
  void ProgressChanged(int position);
  void TotalChanged(int position);
  void ResultAdded(const QString& line);
  void FileStarted();
  void FileFinished();
  void ExtractedCleared();
  /// The run ended without an error (it may have been stopped).
  void Completed();
  /// The run ended with an error; `message` is the error's own text.
  void Failed(const QString& message);

 private:
  void Work(const RunRequest& request);

  Runner runner_;
  std::atomic<bool>& stop_;
  std::thread worker_;
};

}  // namespace eitool::gui
