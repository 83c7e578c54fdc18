// The Windows programs carry the version and the commit in their file
// properties (the version resource), as Explorer shows them.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform/native_path.h"

namespace eitool {
namespace {

// Compares the version resource of each built program with the version and commit that the build
// passes in as macros. VersionOf loads the resource block of one file, reads the four numbers from
// its fixed part and hands the block to StringValue for the two texts. Failed lookups give empty
// fields instead of errors, so the test's own checks report them.
struct FileVersion {
  std::vector<unsigned> numbers;  // FILEVERSION: major, minor, patch, build
  std::wstring text;              // "FileVersion"
  std::wstring product;           // "ProductVersion"
};

std::wstring StringValue(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  // 0409 is US English and 04B0 is code page 1200, Unicode: strings stored under another pair are
  // not found and read as empty.
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || length == 0) return L"";
  // The value points into the block, so it is copied out before the block goes.
  return std::wstring(static_cast<const wchar_t*>(value));
}

FileVersion VersionOf(const std::string& program) {
  const std::wstring path = ToNativePath(program).wstring();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
  void* fixed = nullptr;
  UINT length = 0;
  FileVersion version;
  if (VerQueryValueW(block.data(), L"\\", &fixed, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // Each DWORD packs two numbers, the high word first: 0x00010002 gives 1, 2.
    version.numbers = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                       HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
  }
  version.text = StringValue(block, L"FileVersion");
  version.product = StringValue(block, L"ProductVersion");
  return version;
}

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

TEST(VersionResource, BothProgramsCarryTheVersionAndTheCommit) {
  std::vector<std::string> programs = {EITOOL_BINARY};
#ifdef EITOOL_GUI_BINARY
  programs.push_back(EITOOL_GUI_BINARY);
#endif
  const std::string version = EITOOL_EXPECTED_VERSION;
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const FileVersion found = VersionOf(program);
    // Must stop the test here, as the lines below index the numbers.
    ASSERT_EQ(found.numbers.size(), 4u) << "no version resource";
    const std::string numbers = std::to_string(found.numbers[0]) + "." +
                                std::to_string(found.numbers[1]) + "." +
                                std::to_string(found.numbers[2]);
    EXPECT_EQ(numbers, version);
    EXPECT_EQ(found.text, Wide(version));
    // The commit macro must be a string literal, as it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(found.product, Wide(version + " (commit " EITOOL_EXPECTED_COMMIT ")"));
  }
}

}  // namespace
}  // namespace eitool
