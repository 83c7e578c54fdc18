#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>

class QWidget;

// The modal dialogs of the window behind one small interface, so that the
// window can be driven without a person: the Qt implementation shows real
// dialogs, tests answer from a script.
namespace eitool::gui {

/// An open dialog: where it opens and what it offers.
struct OpenFilesRequest {
  QString title;
  std::string_view filter;  ///< "|"-separated entry texts and patterns
  int filter_entry = 1;     ///< the entry selected when it opens, from 1
  QString folder;           ///< where it opens
};

/// What the user confirmed in an open dialog.
struct PickedFiles {
  QStringList files;     ///< full paths, in the order the dialog gives them; never empty
  int filter_entry = 1;  ///< the filter entry in force when the user confirmed, from 1
};

/// A save dialog; it asks before replacing an existing file.
struct SaveFileRequest {
  QString title;
  std::string_view filter;
  QString default_suffix;  ///< appended to a name typed without extension
  QString folder;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  /// Picks one or more existing files; nothing when the user cancels.
  virtual std::optional<PickedFiles> OpenFiles(QWidget* parent, const OpenFilesRequest& request) = 0;
  /// Names a file to write; nothing when the user cancels.
  virtual std::optional<QString> SaveFile(QWidget* parent, const SaveFileRequest& request) = 0;
  /// Chooses the working folder, starting at `start`. A folder typed that does
  /// not exist is created with its parents once the user agrees.
  virtual std::optional<QString> ChooseFolder(QWidget* parent, const QString& start) = 0;
  /// A message box with the information icon and one OK button.
  virtual void Information(QWidget* parent, const QString& text, const QString& caption) = 0;
  /// The error box: shows a failure's own message.
  virtual void Error(QWidget* parent, const QString& message) = 0;
  /// Explains why something the user asked for was not done.
  virtual void Warning(QWidget* parent, const QString& message) = 0;
};

}  // namespace eitool::gui
