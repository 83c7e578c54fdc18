#include "gui/qt_browser.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace eitool::gui {

void QtBrowser::Open(const std::string& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace eitool::gui
