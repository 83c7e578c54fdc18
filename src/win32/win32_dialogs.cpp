#include "win32/win32_dialogs.h"

#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <string>
#include <vector>

#include "app/form_texts.h"
#include "app/working_folder.h"
#include "win32/dialog_parts.h"
#include "win32/wide_text.h"

namespace eitool::winui {

namespace {

// Room for many picked files at once; a longer answer is refused by the
// dialog itself (FNERR_BUFFERTOOSMALL), never cut.
constexpr std::size_t kOpenBufferChars = 1 << 18;
// The longest path the system takes (with the \\?\ prefix).
constexpr std::size_t kPathChars = 32768;

const wchar_t* OrNull(const std::wstring& text) { return text.empty() ? nullptr : text.c_str(); }

// What the folder chooser's callback needs to know between its calls.
struct FolderChoice {
  std::wstring title;
  bool create_missing = true;
  std::wstring start;
  std::wstring selected;  // the folder selected in the tree
  std::wstring chosen;    // a typed folder that was taken
};

// An open or save dialog's settings, with the texts and the buffer they
// point into; `flags` come on top of what both dialogs use.
class FileDialog {
 public:
  FileDialog(HWND owner, const std::vector<app::FileType>& types, const std::string& title,
             const std::string& folder, std::size_t buffer_chars, DWORD flags)
      : filter_(CommonDialogFilter(types)),
        title_(Wide(title)),
        folder_(Wide(folder)),
        buffer_(buffer_chars, L'\0') {
    settings.lStructSize = sizeof settings;
    settings.hwndOwner = owner;
    settings.lpstrFilter = filter_.c_str();
    settings.nFilterIndex = 1;
    settings.lpstrFile = buffer_.data();
    settings.nMaxFile = static_cast<DWORD>(buffer_.size());
    settings.lpstrInitialDir = OrNull(folder_);
    settings.lpstrTitle = OrNull(title_);
    settings.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | flags;
  }
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;

  /// The files the user picked, once the dialog has been confirmed.
  std::vector<std::wstring> Picked() const { return PickedFiles(buffer_.data(), buffer_.size()); }

  OPENFILENAMEW settings{};

 private:
  std::wstring filter_;
  std::wstring title_;
  std::wstring folder_;
  std::vector<wchar_t> buffer_;
};

std::wstring PathOfItem(LPCITEMIDLIST item) {
  std::vector<wchar_t> path(kPathChars, L'\0');
  if (item == nullptr ||
      !SHGetPathFromIDListEx(item, path.data(), static_cast<DWORD>(path.size()), 0)) {
    return {};
  }
  return path.data();
}

// A typed name is relative to the folder selected in the tree.
std::wstring TypedFolder(const FolderChoice& choice, const std::wstring& typed) {
  std::wstring text = typed;
  while (!text.empty() && text.back() == L' ') text.pop_back();
  while (!text.empty() && text.front() == L' ') text.erase(0, 1);
  if (text.empty()) return {};
  if (!PathIsRelativeW(text.c_str())) return text;
  if (choice.selected.empty()) return {};
  std::wstring folder = choice.selected;
  if (folder.back() != L'\\') folder += L'\\';
  return folder + text;
}

std::wstring EditText(HWND chooser) {
  HWND edit = nullptr;
  EnumChildWindows(
      chooser,
      [](HWND child, LPARAM found) {
        wchar_t kind[16] = {};
        GetClassNameW(child, kind, 16);
        if (lstrcmpiW(kind, L"Edit") != 0) return TRUE;
        *reinterpret_cast<HWND*>(found) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&edit));
  if (edit == nullptr) return {};
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return text;
}

// True when the edit box shows no more than the name of the folder selected
// in the tree, which the chooser writes there itself.
bool NamesTheSelection(const FolderChoice& choice, const std::wstring& text) {
  if (choice.selected.empty()) return false;
  const wchar_t* leaf = PathFindFileNameW(choice.selected.c_str());
  if (lstrcmpiW(leaf, text.c_str()) == 0) return true;
  SHFILEINFOW info{};
  return SHGetFileInfoW(choice.selected.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) != 0 &&
         lstrcmpiW(info.szDisplayName, text.c_str()) == 0;
}

// Asks about a typed folder that does not exist and creates it; false when
// the chooser must stay open.
bool TakeTypedFolder(HWND chooser, FolderChoice& choice, const std::wstring& folder) {
  const std::wstring& title = choice.title;
  const app::FolderAnswer answer = app::AcceptChosenFolder(
      Utf8(folder),
      [chooser, &title](const std::string& question) {
        return MessageBoxW(chooser, Wide(question).c_str(), title.c_str(),
                           MB_YESNO | MB_ICONQUESTION) == IDYES;
      },
      [chooser, &title](const std::string& problem) {
        MessageBoxW(chooser, Wide(problem).c_str(), title.c_str(), MB_OK | MB_ICONERROR);
      },
      choice.create_missing);
  if (answer == app::FolderAnswer::kStay) return false;
  choice.chosen = folder;
  return true;
}

// OK in the chooser: a folder typed into its edit box is looked at first, so
// that a new one is offered for creation on every system (not every shell
// reports a failed validation).
LRESULT CALLBACK ChooserEvent(HWND chooser, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                              DWORD_PTR data) {
  auto& choice = *reinterpret_cast<FolderChoice*>(data);
  if (message == WM_COMMAND && LOWORD(w) == IDOK) {
    const std::wstring text = EditText(chooser);
    const std::wstring folder = TypedFolder(choice, text);
    if (!folder.empty() && !NamesTheSelection(choice, text)) {
      if (!TakeTypedFolder(chooser, choice, folder)) return 0;
    }
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(chooser, ChooserEvent, 1);
  return DefSubclassProc(chooser, message, w, l);
}

int CALLBACK FolderChooserEvent(HWND chooser, UINT message, LPARAM parameter, LPARAM data) {
  auto& choice = *reinterpret_cast<FolderChoice*>(data);
  switch (message) {
    case BFFM_INITIALIZED:
      SetWindowTextW(chooser, choice.title.c_str());
      SetWindowSubclass(chooser, ChooserEvent, 1, static_cast<DWORD_PTR>(data));
      if (!choice.start.empty()) {
        SendMessageW(chooser, BFFM_SETSELECTIONW, TRUE,
                     reinterpret_cast<LPARAM>(choice.start.c_str()));
      }
      return 0;
    case BFFM_SELCHANGED:
      choice.selected = PathOfItem(reinterpret_cast<LPCITEMIDLIST>(parameter));
      return 0;
    case BFFM_VALIDATEFAILEDW: {
      // The shell could not find what was typed (and OK above did not take it).
      const std::wstring folder = TypedFolder(choice, reinterpret_cast<const wchar_t*>(parameter));
      return !folder.empty() && TakeTypedFolder(chooser, choice, folder) ? 0 : 1;
    }
    default:
      return 0;
  }
}

}  // namespace

std::wstring Win32Dialogs::Caption() const {
  wchar_t caption[256] = {};
  if (owner_ != nullptr && GetWindowTextW(owner_, caption, 256) > 0) return caption;
  return Wide(app::texts::kCaption);
}

std::optional<app::PickedFiles> Win32Dialogs::OpenFiles(const app::OpenFilesRequest& request) {
  FileDialog dialog(owner_, request.types, request.title, request.folder, kOpenBufferChars,
                    OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST);
  dialog.settings.nFilterIndex =
      static_cast<DWORD>(request.filter_entry > 0 ? request.filter_entry : 1);
  if (!GetOpenFileNameW(&dialog.settings)) {
    if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
      Warning("Too many files at once for the dialog: pick fewer, or add them in several steps.");
    }
    return std::nullopt;
  }
  app::PickedFiles picked;
  for (const std::wstring& file : dialog.Picked()) picked.files.push_back(Utf8(file));
  if (picked.files.empty()) return std::nullopt;
  picked.filter_entry = static_cast<int>(dialog.settings.nFilterIndex);
  return picked;
}

std::optional<std::string> Win32Dialogs::SaveFile(const app::SaveFileRequest& request) {
  FileDialog dialog(owner_, request.types, request.title, request.folder, kPathChars,
                    OFN_OVERWRITEPROMPT);
  const std::wstring suffix = Wide(request.default_suffix);
  dialog.settings.lpstrDefExt = OrNull(suffix);
  if (!GetSaveFileNameW(&dialog.settings)) return std::nullopt;
  const std::vector<std::wstring> files = dialog.Picked();
  if (files.size() != 1) return std::nullopt;
  return Utf8(files.front());
}

std::optional<std::string> Win32Dialogs::ChooseFolder(const app::FolderRequest& request) {
  FolderChoice choice;
  choice.title = Wide(request.title);
  choice.create_missing = request.create_missing;
  choice.start = Wide(request.start);
  choice.selected = choice.start;
  BROWSEINFOW browse{};
  browse.hwndOwner = owner_;
  browse.lpszTitle = choice.title.c_str();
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

bool Win32Dialogs::Question(const std::string& text) {
  return MessageBoxW(owner_, Wide(text).c_str(), Caption().c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

}  // namespace eitool::winui
