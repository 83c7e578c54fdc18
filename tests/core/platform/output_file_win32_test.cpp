// What Windows keeps of a file beside its contents, through a replacement.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/platform/native_path.h"
#include "core/platform/output_file.h"
#include "core/platform/win32_support.h"
#include "support/test_support.h"

namespace eitool {
namespace {

DWORD AttributesOf(const std::string& path) {
  return GetFileAttributesW(win32::SystemPath(path).value_or(L"?").c_str());
}

void SetAttributes(const std::string& path, DWORD attributes) {
  ASSERT_TRUE(SetFileAttributesW(win32::SystemPath(path).value_or(L"?").c_str(), attributes))
      << path;
}

std::size_t EntriesIn(const std::string& folder) {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator(ToNativePath(folder)), {}));
}

TEST(WindowsOutputFile, AReplacementKeepsTheAttributesOfTheFileItReplaces) {
  // (Not indexed is kept too, but Wine does not store it, so it is not tried here.)
  const DWORD kept[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
  for (const DWORD attributes : kept) {
    SCOPED_TRACE(attributes);
    test::TempDir dir;
    const std::string earlier = dir.Write("MENU.BIN", "old");
    SetAttributes(earlier, attributes);
    WriteWholeFile(dir / "menu.bin", "new");
    EXPECT_EQ(test::ReadFile(earlier), "new");
    EXPECT_EQ(AttributesOf(earlier) &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY),
              attributes);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
  }
  // A new file gets none of them.
  test::TempDir dir;
  WriteWholeFile(dir / "NEW.BIN", "new");
  EXPECT_EQ(AttributesOf(dir / "NEW.BIN") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
}

// The system keeps a read-only file from being replaced: it is refused when
// the output is made, before any work, and stays as it was, read-only.
TEST(WindowsOutputFile, AReadOnlyFileIsRefusedAndKeptAsItIs) {
  for (const char* spelt : {"MENU.BIN", "menu.bin"}) {
    test::TempDir dir;
    const std::string earlier = dir.Write("MENU.BIN", "old");
    SetAttributes(earlier, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(dir / spelt); }),
              "Cannot create file " + (dir / spelt) + ": the file is read-only");
    EXPECT_EQ(test::MessageOf([&] {
                WriteWholeFiles({{dir / "MENU.OFS", "new"}, {dir / spelt, "new"}});
              }),
              "Cannot create file " + (dir / spelt) + ": the file is read-only");
    EXPECT_EQ(test::ReadFile(earlier), "old");
    EXPECT_NE(AttributesOf(earlier) & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);           // nothing written beside it, MENU.OFS neither
    SetAttributes(earlier, FILE_ATTRIBUTE_NORMAL);  // so that the folder can go
  }
}

}  // namespace
}  // namespace eitool
