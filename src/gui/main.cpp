// eitool-gui: the window. It lists the game files or project logs to handle,
// runs the same engine as the command line, and shows its journal.

#include <QApplication>
#include <QMessageBox>
#include <exception>

#include "core/platform/process.h"
#include "gui/main_window.h"
#include "gui/qt_browser.h"
#include "gui/qt_dialogs.h"

int main(int argc, char** argv) {
  // No message may ever land in a file that took a closed standard descriptor.
  eitool::ReopenClosedStandardStreams();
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
