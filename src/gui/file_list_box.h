#pragma once

#include <QListWidget>
#include <QStringList>

namespace eitool::gui {

/// The file list: a multi-select list box of paths that also takes files
/// dropped from a file manager and hands them on as FilesDropped.
class FileListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit FileListBox(QWidget* parent = nullptr);

  /// While off, drags are not accepted at all (the list cannot change).
  void SetDropsAllowed(bool allowed) { drops_allowed_ = allowed; }

  /// The entries' texts in list order.
  QStringList Entries() const;

 signals:
  /// Local files were dropped on the list, in the order the drag gave them.
  void FilesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool drops_allowed_ = true;
};

}  // namespace eitool::gui
