#include "core/platform/unicode_nfc.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

#include "core/platform/utf8.h"

namespace eitool {

namespace {

struct FreeDeleter {
  void operator()(utf8proc_uint8_t* memory) const { std::free(memory); }
};

}  // namespace

// None of these characters is changed by NFC nor combines with a character
// before it. Each is one byte, or a lead byte and one continuation byte.
bool IsPlainlyComposed(std::string_view utf8) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  for (std::size_t pos = 0; pos < size; ++pos) {
    const unsigned char lead = bytes[pos];
    if (lead < 0x80) continue;
    if (pos + 1 == size || (bytes[pos + 1] & 0xC0) != 0x80) return false;
    const unsigned char next = bytes[pos + 1];
    const bool plain =
        (lead >= 0xC2 && lead <= 0xCB) ||                // U+0080 to U+02FF
        lead == 0xD0 || lead == 0xD1 || lead == 0xD3 ||  // U+0400 to U+047F, U+04C0 to U+04FF
        (lead == 0xD2 && (next < 0x83 || next > 0x89));  // U+0480 to U+04BF bar the marks
    if (!plain) return false;
    ++pos;
  }
  return true;
}

std::optional<std::string> NfcOf(std::string_view utf8) {
  if (IsPlainlyComposed(utf8)) return std::string(utf8);
  if (!IsValidUtf8(utf8)) return std::nullopt;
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
