#include "gui/file_filters.h"

namespace eitool::gui {

QStringList QtNameFilters(std::string_view filter) {
  const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()))
                                .split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    filters << QString("%1 (%2)").arg(parts[i], patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

int FilterEntryNumber(std::string_view filter, const QString& selected) {
  const QStringList parts = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()))
                                .split(QLatin1Char('|'));
  const QStringList qt_filters = QtNameFilters(filter);
  for (qsizetype i = 0; i < qt_filters.size(); ++i) {
    if (selected == qt_filters[i] || selected == parts[2 * i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

}  // namespace eitool::gui
