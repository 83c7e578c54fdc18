/*
 * Hands a UTF-8 path to the desktop as a file URL.
 */
#include "gui/qt_browser.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace eitool::gui {

bool QtBrowser::Open(const std::string& path) {
  // fromLocalFile keeps a '#' in the path from starting a fragment.
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace eitool::gui
