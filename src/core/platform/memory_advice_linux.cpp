// Linux backs memory with transparent huge pages where a program asks for them.

#include <sys/mman.h>

#include <cstdint>

#include "core/platform/memory_advice.h"

namespace eitool::system {

void AdviseHugePages(void* block, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  // Only whole huge pages inside the block can be advised.
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  if (bytes < kHugePage || first >= end) return;
  // A refusal only leaves the ordinary pages.
  (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace eitool::system
