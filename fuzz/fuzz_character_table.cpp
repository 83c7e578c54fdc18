// libFuzzer entry point of fuzz_character_table: see CharacterTableInput in fuzz_inputs.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  eitool::fuzz::CharacterTableInput({reinterpret_cast<const char*>(data), size});
  return 0;
}
