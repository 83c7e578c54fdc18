// Windows' own spellings of paths: drives, shares and both separators.

#include <gtest/gtest.h>

#include "core/platform/paths.h"

namespace eitool {
namespace {

TEST(WindowsPaths, RootsFoldersNamesAndWhatIsAbsolute) {
  struct Case {
    const char* path;
    std::size_t root;
    const char* folder;
    const char* name;
    bool absolute;
  };
  const Case cases[] = {
      {"C:\\GAME\\DATA.MTD", 3, "C:\\GAME", "DATA.MTD", true},
      {"C:\\DATA.MTD", 3, "C:\\", "DATA.MTD", true},  // the root, not the drive's current folder
      {"c:/GAME/DATA.MTD", 3, "c:/GAME", "DATA.MTD", true},
      {"C:DATA.MTD", 2, "C:", "DATA.MTD", false},  // relative to the drive's current folder
      {"C:\\", 3, "C:\\", "", true},
      {"\\\\server\\share\\DATA.MTD", 15, "\\\\server\\share\\", "DATA.MTD", true},
      {"\\\\server\\share", 14, "\\\\server\\", "share", true},
      {"\\\\?\\C:\\GAME\\DATA.MTD", 7, "\\\\?\\C:\\GAME", "DATA.MTD", true},
      {"\\GAME\\DATA.MTD", 1, "\\GAME", "DATA.MTD", false},  // on the current drive
      {"\\DATA.MTD", 1, "\\", "DATA.MTD", false},
      {"GAME\\DATA.MTD", 0, "GAME", "DATA.MTD", false},
      {"GAME/sub\\DATA.MTD", 0, "GAME/sub", "DATA.MTD", false},
      {"", 0, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RootLength(c.path), c.root);
    EXPECT_EQ(FolderPart(c.path), c.folder);
    EXPECT_EQ(FileNamePart(c.path), c.name);
    EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
  }
}

TEST(WindowsPaths, JoinsWithBackslashes) {
  EXPECT_EQ(JoinPath("C:\\GAME", "DATA.MTD"), "C:\\GAME\\DATA.MTD");
  EXPECT_EQ(JoinPath("C:\\", "DATA.MTD"), "C:\\DATA.MTD");
  // A separator added after a bare drive would turn a path relative to that drive's current folder
  // into one from its root.
  EXPECT_EQ(JoinPath("C:", "DATA.MTD"), "C:DATA.MTD");
  EXPECT_EQ(ResolveAgainst("C:\\work", "D:\\GAME"), "D:\\GAME");
  EXPECT_EQ(ResolveAgainst("C:\\work", "GAME\\DATA.MTD"), "C:\\work\\GAME\\DATA.MTD");
}

// For a share the prefix is longer, \\?\UNC\, and two backslashes must take its place: cutting
// four characters alone would leave UNC\server\share\x, a relative path. Three characters, \\?,
// are too short to be a prefix and stay.
TEST(WindowsPaths, TheLongPathPrefixIsTakenOff) {
  EXPECT_EQ(WithoutLongPathPrefix("\\\\?\\Z:\\work"), "Z:\\work");
  EXPECT_EQ(WithoutLongPathPrefix("//?/Z:/work"), "Z:/work");
  EXPECT_EQ(WithoutLongPathPrefix("\\\\?\\UNC\\server\\share\\x"), "\\\\server\\share\\x");
  EXPECT_EQ(WithoutLongPathPrefix("\\\\server\\share"), "\\\\server\\share");
  EXPECT_EQ(WithoutLongPathPrefix("C:\\work"), "C:\\work");
  EXPECT_EQ(WithoutLongPathPrefix("\\\\?"), "\\\\?");
}

// The part before the first dot decides, in any letter case and without its trailing spaces, so
// "NUL .ofs" is a device and A.NUL is not.
TEST(WindowsPaths, DeviceNames) {
  for (const char* name :
       {"NUL.ofs", "COM1.ofs", "aux.txt", "LPT1", "con", "Prn.MTD", "NUL .ofs"}) {
    EXPECT_TRUE(IsDeviceName(name)) << name;
  }
  for (const char* name : {"NULL.ofs", "COM0.ofs", "COM10", "LPT", "MENU.OFS", "A.NUL", ""}) {
    EXPECT_FALSE(IsDeviceName(name)) << name;
  }
}

}  // namespace
}  // namespace eitool
