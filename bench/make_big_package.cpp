// Writes an image package for the benchmarks, streaming it so the generator
// itself stays small in memory.
// Usage: make-big-package OUT SIZE_IN_MIB          (images of 1 MiB of pixels)
//        make-big-package OUT COUNT IMAGE_KIB      (COUNT images of about IMAGE_KIB KiB)

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "samplegen/sample_kit.h"

namespace {

// A 16-bit TIM of about `kib` KiB: rows of 256 bytes (128 pixels), or one
// row as long as needed for less.
std::string ImageOfKib(long kib) {
  if (kib >= 1) return samplekit::MakeTim(16, 128, static_cast<int>(kib * 4), 7);
  return samplekit::MakeTim(16, 16, 32, 7);
}

int WritePackage(const char* path, long count, const std::string& image) {
  std::vector<samplekit::Item> sized;
  for (long i = 0; i < count; ++i) sized.push_back({"IMG" + std::to_string(i) + ".TIM", image});
  const std::string directory = samplekit::MakeDirectory(sized);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
  for (long i = 0; i < count; ++i)
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
  if (!out) {
    std::fprintf(stderr, "make-big-package: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: make-big-package OUT SIZE_IN_MIB\n"
                 "       make-big-package OUT COUNT IMAGE_KIB\n");
    return 2;
  }
  const long number = std::atol(argv[2]);
  const long kib = argc == 4 ? std::atol(argv[3]) : 0;
  if (number <= 0 || number > 1000000 || (argc == 4 && (kib <= 0 || kib > 65536))) {
    std::fprintf(stderr,
                 "make-big-package: sizes and counts must be positive (at most 1,000,000 images of "
                 "64 MiB)\n");
    return 2;
  }
  // 16-bit TIMs of 512 x 1024 pixels: 1 MiB of pixels each, plus headers.
  if (argc == 3) return WritePackage(argv[1], number, samplekit::MakeTim(16, 512, 1024, 7));
  return WritePackage(argv[1], number, ImageOfKib(kib));
}
