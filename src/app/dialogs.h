#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The modal dialogs of the window behind one small interface, so that the
// form can be driven without a person: each view shows its own toolkit's
// dialogs, tests answer from a script. Every text and path is UTF-8.
namespace eitool::app {

/// One entry of a file dialog's list of file types.
struct FileType {
  std::string text;      ///< what the list shows ("Vantor Packages")
  std::string patterns;  ///< ";"-separated ("*.mtd;*.mad")

  bool operator==(const FileType&) const = default;
};

/// An open dialog: where it opens and what it offers.
struct OpenFilesRequest {
  std::string title;
  std::vector<FileType> types;  ///< the list of file types, in order
  int filter_entry = 1;         ///< the entry of `types` selected when it opens, from 1
  std::string folder;           ///< where it opens
};

/// What the user confirmed in an open dialog.
struct PickedFiles {
  std::vector<std::string> files;  ///< full paths, in the order the dialog gives them
  int filter_entry = 1;  ///< the entry of `types` in force when the user confirmed, from 1
};

/// A save dialog; it asks before replacing an existing file.
struct SaveFileRequest {
  std::string title;
  std::vector<FileType> types;
  std::string default_suffix;  ///< appended to a name typed without extension
  std::string folder;
};

/// The folder chooser: what the folder is for and where it starts.
struct FolderRequest {
  std::string title;  ///< says what the folder is for
  std::string start;
  /// A typed folder that does not exist is created with its parents once the
  /// user agrees; when false it is taken as it is and not created (a check
  /// writes nothing, not even its folder).
  bool create_missing = true;

  bool operator==(const FolderRequest&) const = default;
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  /// Picks one or more existing files; nothing when the user cancels.
  virtual std::optional<PickedFiles> OpenFiles(const OpenFilesRequest& request) = 0;
  /// Names a file to write; nothing when the user cancels.
  virtual std::optional<std::string> SaveFile(const SaveFileRequest& request) = 0;
  /// Chooses a folder as `request` says.
  virtual std::optional<std::string> ChooseFolder(const FolderRequest& request) = 0;
  /// A message box with the information icon and one OK button.
  virtual void Information(const std::string& text, const std::string& caption) = 0;
  /// The error box: shows a failure's own message.
  virtual void Error(const std::string& message) = 0;
  /// Explains why something the user asked for was not done.
  virtual void Warning(const std::string& message) = 0;
  /// Asks before doing something that cannot be undone: a box with the
  /// question icon, Yes and No (No the default). True for Yes.
  virtual bool Question(const std::string& text) = 0;
};

}  // namespace eitool::app
