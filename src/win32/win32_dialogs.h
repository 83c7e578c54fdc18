#pragma once

#include <windows.h>

#include "app/dialogs.h"

namespace eitool::winui {

/// The system's own dialogs: the common open and save dialogs, the shell's
/// folder chooser (which takes a typed folder that does not exist yet) and
/// message boxes, all owned by the window set with SetOwner.
class Win32Dialogs : public app::Dialogs {
 public:
  void SetOwner(HWND owner) { owner_ = owner; }

  std::optional<app::PickedFiles> OpenFiles(const app::OpenFilesRequest& request) override;
  std::optional<std::string> SaveFile(const app::SaveFileRequest& request) override;
  std::optional<std::string> ChooseFolder(const app::FolderRequest& request) override;
  void Information(const std::string& text, const std::string& caption) override;
  void Error(const std::string& message) override;
  void Warning(const std::string& message) override;
  bool Question(const std::string& text) override;

 private:
  std::wstring Caption() const;

  HWND owner_ = nullptr;
};

}  // namespace eitool::winui
