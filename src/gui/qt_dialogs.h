#pragma once

#include "app/dialogs.h"

class QWidget;

namespace eitool::gui {

/// The dialogs as the user sees them: Qt's file dialogs and message boxes.
/// Texts and paths cross as UTF-8; paths come back with the system's separators.
class QtDialogs : public app::Dialogs {
 public:
  /// `parent` is the window the dialogs belong to; it may be set later.
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  std::optional<app::PickedFiles> OpenFiles(const app::OpenFilesRequest& request) override;
  std::optional<std::string> SaveFile(const app::SaveFileRequest& request) override;
  std::optional<std::string> ChooseFolder(const app::FolderRequest& request) override;
  void Information(const std::string& text, const std::string& caption) override;
  void Error(const std::string& message) override;
  void Warning(const std::string& message) override;
  bool Question(const std::string& text) override;

 private:
  QWidget* parent_;
};

}  // namespace eitool::gui
