/*
 * A list box with rows of one fixed height that takes local files dragged in from outside. The
 * enter, move and drop events pass the same test: drops are switched on and the drag carries
 * nothing but local files. An accepted drop adds no rows here; its paths go out through
 * FilesDropped, and the receiver decides what the list shows.
 */
#include "gui/file_list_box.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStyledItemDelegate>
#include <QUrl>

namespace eitool::gui {

namespace {

constexpr int kItemHeight = 13;

// Rows of a fixed height, whatever the font would ask for.
class FixedHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(kItemHeight);
    return size;
  }
};

// One URL that is not a local file, such as a web address among two files, refuses the whole drag.
bool CarriesLocalFiles(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) return false;
  }
  return true;
}

}  // namespace

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSortingEnabled(false);
  // Lets the view measure one row for all, which fits because the delegate gives each the same
  // height.
  setUniformItemSizes(true);
  setItemDelegate(new FixedHeightDelegate(this));
  setAcceptDrops(true);
  // The view's own drag and drop would move entries around; only files from
  // outside are taken.
  setDragDropMode(QAbstractItemView::DropOnly);
}

QStringList FileListBox::Entries() const {
  QStringList entries;
  for (int i = 0; i < count(); ++i) entries << item(i)->text();
  return entries;
}

void FileListBox::dragEnterEvent(QDragEnterEvent* event) {
  if (drops_allowed_ && CarriesLocalFiles(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FileListBox::dragMoveEvent(QDragMoveEvent* event) {
  if (drops_allowed_ && CarriesLocalFiles(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FileListBox::dropEvent(QDropEvent* event) {
  // Tested again because drops may have been switched off since the drag entered.
  if (!drops_allowed_ || !CarriesLocalFiles(event->mimeData())) {
    event->ignore();
    return;
  }
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    paths << QDir::toNativeSeparators(url.toLocalFile());
  }
  event->acceptProposedAction();
  emit FilesDropped(paths);
}

}  // namespace eitool::gui
