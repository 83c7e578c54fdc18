// Writes an image package of about SIZE bytes for the benchmarks, streaming
// it so the generator itself stays small in memory.
// Usage: make-big-package OUT SIZE_IN_MIB

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "samplegen/sample_kit.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make-big-package OUT SIZE_IN_MIB\n");
    return 2;
  }
  const long mib = std::atol(argv[2]);
  if (mib <= 0) {
    std::fprintf(stderr, "make-big-package: SIZE_IN_MIB must be positive\n");
    return 2;
  }
  // 16-bit TIMs of 512 x 1024 pixels: 1 MiB of pixels each, plus headers.
  const std::string image = samplekit::MakeTim(16, 512, 1024, 7);
  std::vector<samplekit::Item> names;
  for (long i = 0; i < mib; ++i) {
    names.push_back({"IMG" + std::to_string(i) + ".TIM", {}});
  }
  std::string directory;
  {
    std::vector<samplekit::Item> sized = names;
    for (auto& item : sized) item.data.resize(image.size());
    directory = samplekit::MakeDirectory(sized);
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
  for (long i = 0; i < mib; ++i) out.write(image.data(), static_cast<std::streamsize>(image.size()));
  if (!out) {
    std::fprintf(stderr, "make-big-package: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
