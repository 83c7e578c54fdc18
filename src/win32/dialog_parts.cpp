#include "win32/dialog_parts.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

#include "core/platform/file_system.h"
#include "core/platform/native_path.h"
#include "win32/wide_text.h"

namespace eitool::winui {

std::wstring CommonDialogFilter(std::string_view filter) {
  std::vector<std::wstring> parts;
  while (!filter.empty()) {
    const std::size_t bar = filter.find('|');
    std::wstring part = Wide(filter.substr(0, bar));
    // A 0 inside a part would end the whole filter in the dialog's eyes.
    std::erase(part, L'\0');
    parts.push_back(std::move(part));
    if (bar == std::string_view::npos) break;
    filter.remove_prefix(bar + 1);
  }
  std::wstring joined;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    // An empty half would end the filter early too; the entry keeps its
    // place, as the model counts the entries.
    const std::wstring& patterns = parts[i + 1].empty() ? std::wstring(L"*") : parts[i + 1];
    joined += parts[i].empty() ? patterns : parts[i];
    joined += L'\0';
    joined += patterns;
    joined += L'\0';
  }
  joined += L'\0';
  return joined;
}

std::vector<std::wstring> PickedFiles(const wchar_t* buffer, std::size_t size) {
  std::vector<std::wstring> strings;
  std::size_t at = 0;
  while (at < size && buffer[at] != L'\0') {
    std::size_t end = at;
    while (end < size && buffer[end] != L'\0') ++end;
    if (end == size) break;  // not ended inside the buffer: cut off, so not trusted
    strings.emplace_back(buffer + at, end - at);
    at = end + 1;
  }
  if (strings.size() <= 1) return strings;
  // A folder and the names in it; a root folder comes with its backslash.
  std::wstring folder = strings.front();
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  std::vector<std::wstring> files;
  for (std::size_t i = 1; i < strings.size(); ++i) files.push_back(folder + strings[i]);
  return files;
}

namespace {

// The system's own words for an error, in UTF-8 whatever the code page.
std::string SystemMessage(const std::error_code& error) {
  wchar_t text[512] = {};
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error.value()), 0, text, 512, nullptr);
  std::wstring message(text, length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error.value()) : Utf8(message);
}

}  // namespace

std::string CreateFolderQuestion(const std::string& path) {
  return "The folder \"" + path + "\" does not exist.\nCreate it?";
}

FolderAnswer AcceptTypedFolder(const std::string& path,
                               const std::function<bool(const std::string& path)>& agree_to_create,
                               const std::function<void(const std::string& message)>& report) {
  if (path.empty()) return FolderAnswer::kStay;
  std::error_code error;
  const std::filesystem::path native = ToNativePath(path);
  if (std::filesystem::exists(native, error)) {
    return system::IsFolder(path) ? FolderAnswer::kTake : FolderAnswer::kStay;
  }
  if (!agree_to_create(path)) return FolderAnswer::kStay;
  std::filesystem::create_directories(native, error);
  if (error || !system::IsFolder(path)) {
    report("Cannot create the folder \"" + path + "\": " +
           (error ? SystemMessage(error) : std::string("it is not a folder")));
    return FolderAnswer::kStay;
  }
  return FolderAnswer::kTake;
}

}  // namespace eitool::winui
