#include "win32/dialog_parts.h"

#include "win32/wide_text.h"

namespace eitool::winui {

std::wstring CommonDialogFilter(const std::vector<app::FileType>& types) {
  std::wstring joined;
  for (const app::FileType& type : types) {
    std::wstring text = Wide(type.text);
    std::wstring patterns = Wide(type.patterns);
    // A 0 inside a part would end the whole filter in the dialog's eyes, and
    // so would an empty part; the entry keeps its place, as the model counts
    // the entries.
    std::erase(text, L'\0');
    std::erase(patterns, L'\0');
    if (patterns.empty()) patterns = L"*";
    joined += text.empty() ? patterns : text;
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

}  // namespace eitool::winui
