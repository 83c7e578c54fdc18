// POSIX spellings of paths: one separator, one root; a backslash or a colon
// is part of a name.

#include <gtest/gtest.h>

#include "core/platform/paths.h"

namespace eitool {
namespace {

TEST(PosixPaths, RootsFoldersNamesAndWhatIsAbsolute) {
  struct Case {
    const char* path;
    std::size_t root;
    const char* folder;
    const char* name;
    bool absolute;
  };
  const Case cases[] = {
      {"/game/DATA.MTD", 1, "/game", "DATA.MTD", true},
      {"/DATA.MTD", 1, "/", "DATA.MTD", true},
      {"//DATA.MTD", 1, "/", "DATA.MTD", true},
      {"/", 1, "/", "", true},
      {"game/DATA.MTD", 0, "game", "DATA.MTD", false},
      {"C:\\GAME\\DATA.MTD", 0, "", "C:\\GAME\\DATA.MTD", false},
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

TEST(PosixPaths, NoNameIsADevice) {
  EXPECT_FALSE(IsDeviceName("NUL.ofs"));
  EXPECT_FALSE(IsDeviceName("COM1"));
}

TEST(PosixPaths, NoPrefixIsTakenOff) {
  EXPECT_EQ(WithoutLongPathPrefix("//?/work"), "//?/work");  // a name like any other here
}

}  // namespace
}  // namespace eitool
