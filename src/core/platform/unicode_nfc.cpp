#include "core/platform/unicode_nfc.h"

#include <cstdlib>
#include <memory>

#include <utf8proc.h>

#include "core/platform/utf8.h"

namespace eitool {

namespace {

// Whether every character of valid UTF-8 lies below U+0300 or among the
// Cyrillic letters U+0400 to U+04FF outside their combining marks (U+0483
// to U+0489). None of those is changed by NFC nor combines with a
// character before it, so such text is in NFC already.
bool IsPlainlyComposed(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0xCC) continue;  // ASCII, continuation bytes, U+0080 to U+02FF
    if (byte == 0xD0 || byte == 0xD1 || byte == 0xD3) continue;  // U+0400 to U+047F, U+04C0 to U+04FF
    if (byte == 0xD2 && pos + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[pos + 1]);
      if (next < 0x83 || next > 0x89) continue;  // U+0480 to U+04BF bar the combining marks
    }
    return false;
  }
  return true;
}

struct FreeDeleter {
  void operator()(utf8proc_uint8_t* memory) const { std::free(memory); }
};

}  // namespace

std::optional<std::string> NfcOf(std::string_view utf8) {
  if (!IsValidUtf8(utf8)) return std::nullopt;
  if (IsPlainlyComposed(utf8)) return std::string(utf8);
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t size =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                   static_cast<utf8proc_ssize_t>(utf8.size()), &mapped,
                   static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
  const std::unique_ptr<utf8proc_uint8_t, FreeDeleter> owned(mapped);
  if (size < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(size));
}

}  // namespace eitool
