#pragma once

#include <QString>
#include <functional>

#include "gui/dialogs.h"

namespace eitool::gui {

/// The dialogs as the user sees them: Qt's file dialogs and message boxes.
class QtDialogs : public Dialogs {
 public:
  std::optional<PickedFiles> OpenFiles(QWidget* parent, const OpenFilesRequest& request) override;
  std::optional<QString> SaveFile(QWidget* parent, const SaveFileRequest& request) override;
  std::optional<QString> ChooseFolder(QWidget* parent, const QString& start) override;
  void Information(QWidget* parent, const QString& text, const QString& caption) override;
  void Error(QWidget* parent, const QString& message) override;
  void Warning(QWidget* parent, const QString& message) override;
};

/// What the folder chooser does with the folder the user confirmed.
enum class FolderAnswer { kTake, kStay };

/// The folder chooser's rule: an existing folder is taken; a missing one is
/// created with its parents and taken once `agree_to_create` says yes, and the
/// chooser stays open when it says no. A failure to create is not reported
/// here: the run then fails on its first output with that file's name.
FolderAnswer AcceptChosenFolder(const QString& path,
                                const std::function<bool(const QString&)>& agree_to_create);

}  // namespace eitool::gui
