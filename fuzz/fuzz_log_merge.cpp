// libFuzzer entry point of fuzz_log_merge: see LogMergeInput in fuzz_inputs.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  eitool::fuzz::LogMergeInput({reinterpret_cast<const char*>(data), size});
  return 0;
}
