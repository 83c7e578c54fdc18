#pragma once

#include <cstddef>

// Advice to the system about how a block of memory will be used.
namespace eitool::system {

/// Asks that a large block, not yet touched, be backed by huge pages where
/// the system offers them on request: filling tens of megabytes then takes
/// a few dozen page faults instead of one per 4 KiB page. Only advice: where
/// the system has no such pages, or refuses, nothing changes.
void AdviseHugePages(void* block, std::size_t bytes);

}  // namespace eitool::system
