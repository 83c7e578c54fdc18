// Systems whose huge pages a program cannot ask for: the advice is dropped.

#include "core/platform/memory_advice.h"

namespace eitool::system {

void AdviseHugePages(void*, std::size_t) {}

}  // namespace eitool::system
