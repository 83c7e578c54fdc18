#include "gui/file_filters.h"

#include <QFileInfo>
#include <array>

namespace eitool::gui {

namespace {

struct KindOfFile {
  FilterEntry entry;
  std::array<const char*, 2> extensions;  // lower case, with the dot; unused slots null
  const char* words;                      // how a message names the kind
};

constexpr std::array<KindOfFile, 5> kKinds = {{
    {FilterEntry::kPackages, {".mtd", ".mad"}, "image packages (*.mtd, *.mad)"},
    {FilterEntry::kText, {".ofs", nullptr}, "text tables (*.ofs)"},
    {FilterEntry::kFont, {".tab", nullptr}, "fonts (*.tab)"},
    {FilterEntry::kListFiles, {".lst", nullptr}, "project list files (*.lst)"},
    {FilterEntry::kLogFiles, {".log", nullptr}, "project logs (*.log)"},
}};

QString AllKindsInWords(const char* conjunction) {
  QString words;
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (i > 0) words += i + 1 == kKinds.size() ? QString(" %1 ").arg(conjunction) : QString(", ");
    words += kKinds[i].words;
  }
  return words;
}

const KindOfFile& KindOf(FilterEntry entry) {
  for (const KindOfFile& kind : kKinds) {
    if (kind.entry == entry) return kind;
  }
  return kKinds.front();
}

}  // namespace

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

std::optional<FilterEntry> FilterEntryOfFile(const QString& path) {
  const QString name = QFileInfo(path).fileName().toLower();
  for (const KindOfFile& kind : kKinds) {
    for (const char* extension : kind.extensions) {
      // As the dialog's patterns match: "*.mtd" takes ".mtd" too.
      if (extension != nullptr && name.endsWith(QLatin1String(extension))) {
        return kind.entry;
      }
    }
  }
  return std::nullopt;
}

std::variant<FilterEntry, RefusedDrop> FilterEntryOfDrop(const QStringList& paths) {
  if (paths.isEmpty()) return RefusedDrop{"Nothing to add: only files can be dropped on the list."};
  std::optional<FilterEntry> common;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (info.isDir()) {
      return RefusedDrop{QString("Cannot add the folder \"%1\": drop the files themselves.")
                             .arg(info.fileName())};
    }
    const std::optional<FilterEntry> entry = FilterEntryOfFile(path);
    if (!entry) {
      return RefusedDrop{QString("Cannot add \"%1\": only %2 can be added.")
                             .arg(info.fileName(), AllKindsInWords("and"))};
    }
    if (common && *common != *entry) {
      return RefusedDrop{QString("Cannot add these files together: %1 and %2 are different kinds. "
                                 "Drop files of one kind at a time: %3.")
                             .arg(KindOf(*common).words, KindOf(*entry).words,
                                  AllKindsInWords("or"))};
    }
    common = entry;
  }
  return *common;
}

}  // namespace eitool::gui
