#include "win32/win32_dialogs.h"

#include <cderr.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "win32/dialog_parts.h"
#include "win32/wide_text.h"

namespace eitool::winui {

namespace {

constexpr const wchar_t* kFallbackCaption = L"Extract\\Insert Tool";
constexpr const wchar_t* kFolderChooserTitle = L"Select working folder";
// Room for many picked files at once; a longer answer is refused by the
// dialog itself (FNERR_BUFFERTOOSMALL), never cut.
constexpr std::size_t kOpenBufferChars = 1 << 18;
// The longest path the system takes (with the \\?\ prefix).
constexpr std::size_t kPathChars = 32768;

const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

// What the folder chooser's callback needs to know between its calls.
struct FolderChoice {
  std::wstring start;
  std::wstring selected;  // the folder selected in the tree
  std::wstring chosen;    // a typed folder that was taken
};

std::wstring PathOfItem(LPCITEMIDLIST item) {
  std::vector<wchar_t> path(kPathChars, L'\0');
  if (item == nullptr || !SHGetPathFromIDListEx(item, path.data(), static_cast<DWORD>(path.size()), 0)) {
    return {};
  }
  return path.data();
}

// A typed name is relative to the folder selected in the tree.
std::wstring TypedFolder(const FolderChoice& choice, const wchar_t* typed) {
  std::wstring text = typed;
  while (!text.empty() && (text.back() == L' ')) text.pop_back();
  if (text.empty()) return {};
  if (!PathIsRelativeW(text.c_str()) || choice.selected.empty()) return text;
  std::wstring folder = choice.selected;
  if (folder.back() != L'\\') folder += L'\\';
  return folder + text;
}

int CALLBACK FolderChooserEvent(HWND chooser, UINT message, LPARAM parameter, LPARAM data) {
  auto& choice = *reinterpret_cast<FolderChoice*>(data);
  switch (message) {
    case BFFM_INITIALIZED:
      SetWindowTextW(chooser, kFolderChooserTitle);
      if (!choice.start.empty()) {
        SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(choice.start.c_str()));
      }
      return 0;
    case BFFM_SELCHANGED:
      choice.selected = PathOfItem(reinterpret_cast<LPCITEMIDLIST>(parameter));
      return 0;
    case BFFM_VALIDATEFAILEDW: {
      // The typed text names no folder the chooser knows: a new one.
      const std::wstring folder = TypedFolder(choice, reinterpret_cast<const wchar_t*>(parameter));
      const FolderAnswer answer = AcceptTypedFolder(
          Utf8(folder),
          [chooser](const std::string& path) {
            return MessageBoxW(chooser, Wide(CreateFolderQuestion(path)).c_str(), kFolderChooserTitle,
                               MB_YESNO | MB_ICONQUESTION) == IDYES;
          },
          [chooser](const std::string& problem) {
            MessageBoxW(chooser, Wide(problem).c_str(), kFolderChooserTitle, MB_OK | MB_ICONERROR);
          });
      if (answer == FolderAnswer::kStay) return 1;
      choice.chosen = folder;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

std::wstring Win32Dialogs::Caption() const {
  wchar_t caption[256] = {};
  if (owner_ != nullptr && GetWindowTextW(owner_, caption, 256) > 0) return caption;
  return kFallbackCaption;
}

std::optional<app::PickedFiles> Win32Dialogs::OpenFiles(const app::OpenFilesRequest& request) {
  const std::wstring filter = CommonDialogFilter(request.filter);
  const std::wstring title = Wide(request.title);
  const std::wstring folder = Wide(request.folder);
  std::vector<wchar_t> buffer(kOpenBufferChars, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(request.filter_entry > 0 ? request.filter_entry : 1);
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrInitialDir = OrNull(folder);
  dialog.lpstrTitle = OrNull(title);
  dialog.Flags = OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST |
                 OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) {
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
      Warning("Too many files at once for the dialog: pick fewer, or add them in several steps.");
    }
    return std::nullopt;
  }
  app::PickedFiles picked;
  for (const std::wstring& file : PickedFiles(buffer.data(), buffer.size())) {
    picked.files.push_back(Utf8(file));
  }
  if (picked.files.empty()) return std::nullopt;
  picked.filter_entry = static_cast<int>(dialog.nFilterIndex);
  return picked;
}

std::optional<std::string> Win32Dialogs::SaveFile(const app::SaveFileRequest& request) {
  const std::wstring filter = CommonDialogFilter(request.filter);
  const std::wstring title = Wide(request.title);
  const std::wstring folder = Wide(request.folder);
  const std::wstring suffix = Wide(request.default_suffix);
  std::vector<wchar_t> buffer(kPathChars, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = buffer.data();
  dialog.nMaxFile = static_cast<DWORD>(buffer.size());
  dialog.lpstrInitialDir = OrNull(folder);
  dialog.lpstrTitle = OrNull(title);
  dialog.lpstrDefExt = OrNull(suffix);
  dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  const std::vector<std::wstring> files = PickedFiles(buffer.data(), buffer.size());
  if (files.size() != 1) return std::nullopt;
  return Utf8(files.front());
}

std::optional<std::string> Win32Dialogs::ChooseFolder(const std::string& start) {
  FolderChoice choice;
  choice.start = Wide(start);
  choice.selected = choice.start;
  BROWSEINFOW browse{};
  browse.hwndOwner = owner_;
  browse.lpszTitle = kFolderChooserTitle;
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_EDITBOX | BIF_VALIDATE;
  browse.lpfn = FolderChooserEvent;
  browse.lParam = reinterpret_cast<LPARAM>(&choice);
  LPITEMIDLIST item = SHBrowseForFolderW(&browse);
  std::wstring folder = PathOfItem(item);
  if (item != nullptr) CoTaskMemFree(item);
  // A typed folder that was created wins over whatever the tree shows.
  if (!choice.chosen.empty()) folder = choice.chosen;
  if (folder.empty()) return std::nullopt;
  return Utf8(folder);
}

void Win32Dialogs::Information(const std::string& text, const std::string& caption) {
  MessageBoxW(owner_, Wide(text).c_str(), Wide(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

void Win32Dialogs::Error(const std::string& message) {
  MessageBoxW(owner_, Wide(message).c_str(), Caption().c_str(), MB_OK | MB_ICONERROR);
}

void Win32Dialogs::Warning(const std::string& message) {
  MessageBoxW(owner_, Wide(message).c_str(), Caption().c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace eitool::winui
