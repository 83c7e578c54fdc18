#include "gui/file_filters.h"

#include <QFileInfo>
#include <vector>

#include "core/run/run_modes.h"

namespace eitool::gui {

namespace {

// How a message names the files of one dialog entry: "image packages (*.mtd, *.mad)".
QString KindInWords(const DialogEntry& entry) {
  QString patterns = QString::fromStdString(entry.Patterns);
  patterns.replace(QLatin1Char(';'), QLatin1String(", "));
  return QString("%1 (%2)").arg(QString::fromStdString(entry.Kind), patterns);
}

// Every kind once: a variant entry (TIM images as BMP) names no new kind.
QString AllKindsInWords(const char* conjunction) {
  QStringList kinds;
  for (const DialogEntry& entry : OpenDialogEntries()) {
    const QString kind = KindInWords(entry);
    if (!kinds.contains(kind)) kinds << kind;
  }
  QString words;
  for (qsizetype i = 0; i < kinds.size(); ++i) {
    if (i > 0) words += i + 1 == kinds.size() ? QString(" %1 ").arg(conjunction) : QString(", ");
    words += kinds[i];
  }
  return words;
}

QString KindOf(int entry) {
  return KindInWords(OpenDialogEntries()[static_cast<std::size_t>(entry) - 1]);
}

}  // namespace

const std::string& SelectLogFilter() {
  static const std::string filter = OpenDialogFilter();
  return filter;
}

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

std::optional<int> FilterEntryOfFile(const QString& path) {
  const int entry = DialogEntryOfFile(QFileInfo(path).fileName().toStdString());
  if (entry == 0) return std::nullopt;
  return entry;
}

std::variant<int, RefusedDrop> FilterEntryOfDrop(const QStringList& paths) {
  if (paths.isEmpty()) return RefusedDrop{"Nothing to add: only files can be dropped on the list."};
  std::optional<int> common;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      return RefusedDrop{QString("Cannot add the folder \"%1\": drop the files themselves.")
                             .arg(info.fileName())};
    }
    const std::optional<int> entry = FilterEntryOfFile(path);
    if (!entry) {
      return RefusedDrop{QString("Cannot add \"%1\": only %2 can be added.")
                             .arg(info.fileName(), AllKindsInWords("and"))};
    }
    if (common && *common != *entry) {
      return RefusedDrop{QString("Cannot add these files together: %1 and %2 are different kinds. "
                                 "Drop files of one kind at a time: %3.")
                             .arg(KindOf(*common), KindOf(*entry),
                                  AllKindsInWords("or"))};
    }
    common = entry;
  }
  return *common;
}

}  // namespace eitool::gui
