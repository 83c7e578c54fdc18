#include "core/platform/file_stream.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "core/platform/error.h"
#include "core/platform/output_file.h"
#include "support/test_support.h"

namespace eitool {
namespace {

TEST(FileStream, ExclusiveOpensExcludeEveryOtherOpenOfTheSameFile) {
  test::TempDir dir;
  const std::string path = dir.Write("DATA.MTD", "0123456789");
  struct Case {
    Access first;
    Access second;
    bool second_opens;
  };
  const Case cases[] = {
      {Access::kReadExclusive, Access::kReadExclusive, false},
      {Access::kReadWriteExclusive, Access::kReadShared, false},
      {Access::kReadShared, Access::kReadWriteExclusive, false},
      {Access::kReadShared, Access::kReadShared, true},
  };
  for (const Case& c : cases) {
    FileStream first = FileStream::Open(path, c.first);
    const std::string message = test::MessageOf([&] { FileStream::Open(path, c.second); });
    EXPECT_EQ(message, c.second_opens ? "(no error)" : "Cannot open file " + path);
  }
  // Closing releases the file.
  FileStream again = FileStream::Open(path, Access::kReadWriteExclusive);
  EXPECT_TRUE(again.IsOpen());
}

TEST(FileStream, OpenMatchesLetterCaseAndRefusesFoldersAndMissingFiles) {
  test::TempDir dir;
  dir.Write("TIM/DATA_LOGO.tim", "abc");
  FileStream stream = FileStream::Open(dir / "tim/DATA_LOGO.TIM", Access::kReadExclusive);
  EXPECT_EQ(stream.Size(), 3u);
  EXPECT_EQ(stream.Path(), dir / "tim/DATA_LOGO.TIM");
  EXPECT_EQ(test::MessageOf([&] { FileStream::Open(dir / "TIM", Access::kReadExclusive); }),
            "Cannot open file " + (dir / "TIM"));
  EXPECT_EQ(test::MessageOf([&] { FileStream::Open(dir / "none", Access::kReadShared); }),
            "Cannot open file " + (dir / "none"));
}

TEST(FileStream, ReadsPastTheEndAreStreamReadErrors) {
  test::TempDir dir;
  FileStream stream = FileStream::Open(dir.Write("f", "12345"), Access::kReadExclusive);
  char buffer[8];
  EXPECT_EQ(test::MessageOf([&] { stream.ReadAt(2, buffer, 4); }), "Stream read error");
  stream.Seek(3);
  EXPECT_EQ(test::MessageOf([&] { stream.Read(buffer, 3); }), "Stream read error");
  stream.ReadAt(1, buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "2345");
}

TEST(FileStream, CopyBytesCopiesFromTheCurrentPositionsAndFailsShort) {
  test::TempDir dir;
  FileStream from = FileStream::Open(dir.Write("from", "abcdefgh"), Access::kReadExclusive);
  OutputFile out = OutputFile::Create(dir / "to");
  from.Seek(2);
  CopyBytes(from, out.Stream(), 4);
  EXPECT_EQ(from.Position(), 6u);
  EXPECT_EQ(test::MessageOf([&] { CopyBytes(from, out.Stream(), 3); }), "Stream read error");
  out.Commit();
  EXPECT_EQ(test::ReadFile(dir / "to").substr(0, 4), "cdef");
}

TEST(FileStream, CopyBytesHandlesDataLargerThanItsBuffer) {
  test::TempDir dir;
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  FileStream from = FileStream::Open(dir.Write("from", big), Access::kReadExclusive);
  OutputFile out = OutputFile::Create(dir / "to");
  CopyBytes(from, out.Stream(), big.size());
  out.Commit();
  EXPECT_EQ(test::ReadFile(dir / "to"), big);
}

TEST(OutputFile, NothingAppearsBeforeCommitAndAnEarlierFileSurvivesAFailure) {
  test::TempDir dir;
  const std::string path = dir.Write("out.bin", "earlier");
  {
    OutputFile out = OutputFile::Create(path);
    out.Stream().Write("new", 3);
    EXPECT_EQ(test::ReadFile(path), "earlier");
  }  // dropped without commit: as if it never was
  EXPECT_EQ(test::ReadFile(path), "earlier");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  OutputFile out = OutputFile::Create(path);
  out.Stream().Write("new", 3);
  out.Commit();
  EXPECT_EQ(test::ReadFile(path), "new");
}

TEST(OutputFile, ReplacesAnEntryThatDiffersInCaseAndKeepsItsPermissions) {
  test::TempDir dir;
  const std::string earlier = dir.Write("RESULT.LOG", "old");
  ::chmod(earlier.c_str(), 0640);
  OutputFile out = OutputFile::Create(dir / "result.log");
  out.Stream().Write("new", 3);
  out.Commit();
  EXPECT_EQ(test::ReadFile(earlier), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "result.log"));
  struct stat info {};
  ASSERT_EQ(::stat(earlier.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(OutputFile, RefusesAHeldFileAFolderAndAMissingFolder) {
  test::TempDir dir;
  const std::string held = dir.Write("DATA.MTD", "source");
  FileStream source = FileStream::Open(held, Access::kReadWriteExclusive);
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(held); }), "Cannot create file " + held);
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(dir / "data.mtd"); }),
            "Cannot create file " + (dir / "data.mtd"));
  std::filesystem::create_directory(dir / "TIM");
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(dir / "TIM"); }), "Cannot create file " + (dir / "TIM"));
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(dir / "none/x"); }),
            "Cannot create file " + (dir / "none/x"));
  EXPECT_EQ(test::ReadFile(held), "source");
}

TEST(OutputFile, WhileWrittenTheEarlierFileCannotBeOpened) {
  test::TempDir dir;
  const std::string path = dir.Write("out.bin", "earlier");
  OutputFile out = OutputFile::Create(path);
  EXPECT_EQ(test::MessageOf([&] { FileStream::Open(path, Access::kReadShared); }), "Cannot open file " + path);
}

TEST(OutputFile, TakesNamesAsLongAsTheFileSystemAllows) {
  test::TempDir dir;
  const std::string path = dir / (std::string(251, 'A') + ".txt");
  OutputFile out = OutputFile::Create(path);
  out.Stream().Write("x", 1);
  out.Commit();
  EXPECT_EQ(test::ReadFile(path), "x");
}

TEST(OutputFile, APairIsPutInPlaceTogether) {
  test::TempDir dir;
  const std::string first = dir.Write("TABLE.ofs", "old table");
  const std::string second = dir.Write("TABLE.bin", "old block");
  OutputFile a = OutputFile::Create(first);
  OutputFile b = OutputFile::Create(second);
  a.Stream().Write("new table", 9);
  b.Stream().Write("new block", 9);
  OutputFile::CommitAll({&a, &b});
  EXPECT_EQ(test::ReadFile(first), "new table");
  EXPECT_EQ(test::ReadFile(second), "new block");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

TEST(OutputFile, APairThatCannotBeCompletedLeavesTheEarlierPair) {
  test::TempDir dir;
  const std::string first = dir.Write("TABLE.ofs", "old table");
  OutputFile a = OutputFile::Create(first);
  OutputFile b = OutputFile::Create(dir / "TABLE.bin");
  a.Stream().Write("new table", 9);
  // The second target turns into a folder before the pair is committed.
  std::filesystem::create_directories(dir / "TABLE.bin/inside");
  EXPECT_EQ(test::MessageOf([&] { OutputFile::CommitAll({&a, &b}); }),
            "Cannot create file " + (dir / "TABLE.bin"));
  EXPECT_EQ(test::ReadFile(first), "old table");
}

}  // namespace
}  // namespace eitool
