// eitool-gui: the window. It lists the game files or project logs to handle,
// runs the same engine as the command line, and shows its journal.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <exception>
#include <string_view>

#include "core/platform/process.h"
#include "gui/main_window.h"
#include "gui/qt_browser.h"
#include "gui/qt_dialogs.h"

namespace {

constexpr std::string_view kHelp =
    "Usage: eitool-gui [--help | --version]\n"
    "The window of Extract\\Insert Tool: a list of game files or project logs,\n"
    "run by the same engine as the command line eitool, with the run's journal.\n"
    "\n"
    "Add game files under the open dialog's entry for their kind, Process them\n"
    "into a working folder, edit what the extraction wrote, then Add its\n"
    "result.log and Process again into an output folder: the rebuilt game files.\n"
    "Check reads the logs and writes nothing; Preview writes a page with every\n"
    "text entry drawn in the game's font.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Print this help and exit\n"
    "  --version      Print the version and exit\n"
    "Qt's own options (such as -platform offscreen) are taken as Qt takes them.\n";

// --help and --version are answered before Qt starts, so that they work
// without a display (a terminal over ssh, a package build running help2man).
// Returns true when one was asked for and answered.
bool AnsweredWithoutWindow(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") {
      std::printf("eitool-gui %s (commit %s)\n", EITOOL_VERSION, EITOOL_COMMIT);
      return true;
    }
    if (argument == "--help" || argument == "-h") {
      std::fwrite(kHelp.data(), 1, kHelp.size(), stdout);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // No message may ever land in a file that took a closed standard descriptor.
  eitool::ReopenClosedStandardStreams();
  if (AnsweredWithoutWindow(argc, argv)) return std::fflush(stdout) == 0 ? 0 : 1;
  QApplication application(argc, argv);
  QApplication::setApplicationName("eitool-gui");
  QApplication::setApplicationVersion(EITOOL_VERSION);
  // The window is a tool window, which Qt does not count as a last window;
  // it says itself when it has closed.
  QApplication::setQuitOnLastWindowClosed(false);
  try {
    eitool::gui::QtDialogs dialogs;
    eitool::gui::MainWindow window(dialogs);
    eitool::gui::QtBrowser browser;
    window.Model().SetBrowser(&browser);
    dialogs.SetParent(&window);
    QObject::connect(&window, &eitool::gui::MainWindow::Closed, &application,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    QApplication::exec();
  } catch (const std::exception& error) {
    QMessageBox::critical(nullptr, "Extract\\Insert Tool", QString::fromLocal8Bit(error.what()));
  }
  return 0;
}
