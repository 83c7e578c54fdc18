/*
 * Turns file-type entries into Qt name filters and maps a dialog's chosen filter back to its entry
 * number, comparing against the same strings it builds.
 */
#include "gui/file_filters.h"

namespace eitool::gui {

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QStringList QtNameFilters(const std::vector<app::FileType>& types) {
  QStringList filters;
  for (const app::FileType& type : types) {
    const QStringList patterns =
        FromUtf8(type.patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // One arg() call fills both places, so a "%2" within the entry's text is left alone.
    filters << QString("%1 (%2)").arg(FromUtf8(type.text), patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

int FilterEntryNumber(const std::vector<app::FileType>& types, const QString& selected) {
  const QStringList qt_filters = QtNameFilters(types);
  // The first match wins when entries repeat.
  for (qsizetype i = 0; i < qt_filters.size(); ++i) {
    const QString text = FromUtf8(types[static_cast<std::size_t>(i)].text);
    if (selected == qt_filters[i] || selected == text) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace eitool::gui
