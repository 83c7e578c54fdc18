#include "gui/run_thread.h"

#include <exception>
#include <utility>

namespace eitool::gui {

namespace {

// Text from the core is in the system's encoding for file names and journal
// lines, which is what Qt calls the local 8-bit encoding.
QString FromCore(std::string_view text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Lives on the worker thread, inside one run; forwards each call as a signal.
class ForwardingObserver : public RunObserver {
 public:
  explicit ForwardingObserver(RunThread& thread) : thread_(thread) {}

  void ResultsCleared() override { emit thread_.ResultsCleared(); }
  void StatusChanged(std::string_view text) override { emit thread_.StatusChanged(FromCore(text)); }
  void ProgressChanged(int position) override { emit thread_.ProgressChanged(position); }
  void TotalChanged(int position) override { emit thread_.TotalChanged(position); }
  void ResultAdded(std::string_view line) override { emit thread_.ResultAdded(FromCore(line)); }
  void FileStarted() override { emit thread_.FileStarted(); }
  void FileFinished() override { emit thread_.FileFinished(); }
  void ExtractedCleared() override { emit thread_.ExtractedCleared(); }
  // The window's thread never waits for the run, so there is nothing to pump.
  void ProcessMessages() override {}

 private:
  RunThread& thread_;
};

}  // namespace

RunThread::RunThread(Runner runner, std::atomic<bool>& stop, QObject* parent)
    : QObject(parent), runner_(std::move(runner)), stop_(stop) {}

RunThread::~RunThread() {
  if (worker_.joinable()) {
    stop_.store(true);
    worker_.join();
  }
}

void RunThread::Start(RunRequest request) {
  worker_ = std::thread([this, request = std::move(request)] { Work(request); });
}

void RunThread::Join() {
  if (worker_.joinable()) worker_.join();
}

void RunThread::Work(const RunRequest& request) {
  ForwardingObserver observer(*this);
  RunState state(observer, &stop_);
  try {
    runner_(state, request);
  } catch (const std::exception& error) {
    emit Failed(FromCore(error.what()));
    return;
  } catch (...) {
    emit Failed("The run ended with an unknown error.");
    return;
  }
  emit Completed();
}

}  // namespace eitool::gui
