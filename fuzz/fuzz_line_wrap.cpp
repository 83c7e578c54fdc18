// libFuzzer entry point of fuzz_line_wrap: see LineWrapInput in fuzz_inputs.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  eitool::fuzz::LineWrapInput({reinterpret_cast<const char*>(data), size});
  return 0;
}
