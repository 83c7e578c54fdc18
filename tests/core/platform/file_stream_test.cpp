/*
 * Exercises FileStream and OutputFile on real files in temporary folders: which opens exclude each
 * other, how reads, writes and copies move the stream positions, and when an output replaces the
 * file before it. Failures are compared as text: test::MessageOf runs a callable and gives the
 * message of the error it threw, or "(no error)". Errors that a disk will not give on demand are
 * armed with testing::FailNthFileOperation just before the call and cleared with (0, 0) after it.
 * An output is written through OutputFile::Stream() and takes its place under the target name at
 * Commit or CommitAll.
 */
#include "core/platform/file_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "core/platform/error.h"
#include "core/platform/fault_injection.h"
#include "core/platform/file_system.h"
#include "core/platform/lines.h"
#include "core/platform/output_file.h"
#include "support/test_files.h"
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
    // This stream has to be a named object: it holds the file while the second open is tried, and
    // its end with each pass frees the file for the next row.
    FileStream first = FileStream::Open(path, c.first);
    const std::string message = test::MessageOf([&] { FileStream::Open(path, c.second); });
    EXPECT_EQ(message, c.second_opens ? "(no error)" : "Cannot open file " + path);
  }
  // Closing releases the file.
  FileStream again = FileStream::Open(path, Access::kReadWriteExclusive);
  EXPECT_TRUE(again.IsOpen());
}

// A source that is only read is opened read-only, which must not weaken its
// lock: nobody may write it, replace it or open it meanwhile.
TEST(FileStream, AReadOnlyExclusiveOpenStillKeepsEveryoneOut) {
  test::TempDir dir;
  const std::string path = dir.Write("DATA.MTD", "source");
  test::MakeReadOnly(path);
  FileStream source = FileStream::Open(path, Access::kReadExclusive);
  EXPECT_TRUE(test::OpenedForReadingOnly(source.Descriptor()));
  const std::string in_use = ": the file is in use by another program";
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(path); }),
            "Cannot create file " + path + in_use);
  // The lower-case name must meet the same lock, since it is matched to DATA.MTD. The message
  // repeats the name as the caller spelt it, not as it stands on disk.
  EXPECT_EQ(test::MessageOf([&] { WriteWholeFile(dir / "data.mtd", "new"); }),
            "Cannot create file " + (dir / "data.mtd") + in_use);
  for (const Access other :
       {Access::kReadShared, Access::kReadExclusive, Access::kReadWriteExclusive}) {
    EXPECT_EQ(test::MessageOf([&] { FileStream::Open(path, other); }), "Cannot open file " + path);
  }
  source.Close();  // on Windows a held file cannot be read by anyone else
  EXPECT_EQ(test::ReadFile(path), "source");
}

// A refused write says why, after the message users already know.
TEST(FileStream, WriteErrorsGiveTheSystemsReason) {
  test::TempDir dir;
  const std::string source = dir.Write("from", std::string(4096, 'x'));
  const std::string big_source = dir.Write("big", std::string(3u << 20, 'x'));
  struct Case {
    const char* what;
    int injected;  // 0: the device itself refuses
    std::function<void(FileStream&)> write;
    const char* message;
  };
  const auto write = [](FileStream& to) { to.Write("abc", 3); };
  const auto write_at = [](FileStream& to) { to.WriteAt(7, "abc", 3); };
  // The source is opened afresh in each run, so the copy starts at its first byte whichever rows
  // ran before.
  const auto copy = [&](FileStream& to) {
    FileStream from = FileStream::Open(source, Access::kReadShared);
    CopyBytes(from, to, 4096);
  };
  // 3 << 20 is 3145728 bytes, beyond the megabyte from which a copy may go a different way, so a
  // full device must be reported alike on both ways.
  const auto copy_big = [&](FileStream& to) {
    FileStream from = FileStream::Open(big_source, Access::kReadShared);
    CopyBytes(from, to, 3u << 20);
  };
  const Case cases[] = {
      {"full device, Write", 0, write, "Stream write error: No space left on device"},
      {"full device, WriteAt", 0, write_at, "Stream write error: No space left on device"},
      {"full device, CopyBytes", 0, copy, "Stream write error: No space left on device"},
      {"full device, CopyBytes of megabytes", 0, copy_big,
       "Stream write error: No space left on device"},
      {"I/O error, Write", EIO, write, "Stream write error: Input/output error"},
      {"I/O error, CopyBytes", EIO, copy, "Stream write error: Input/output error"},
      {"quota, WriteAt", test::QuotaExceededErrorNumber(), write_at,
       "Stream write error: Disk quota exceeded"},
  };
  // Rows that cannot run here are gathered instead of skipping at once, because GTEST_SKIP leaves
  // the test and the rows after them would not be tried.
  std::string unavailable;
  for (const Case& c : cases) {
    std::string message;
    if (c.injected == 0) {
      const int full = test::OpenFullDevice();
      if (full < 0) {
        unavailable += std::string(" ") + c.what + ";";
        continue;
      }
      FileStream device = FileStream::Adopt(full, "/dev/full");
      message = test::MessageOf([&] { c.write(device); });
    } else {
      OutputFile out = OutputFile::Create(dir / "to");
      // Armed after Create, whose own file operations would otherwise take the failure. The source
      // that the copy row opens after this point does not use up the count: its expected message
      // is still a write error.
      testing::FailNthFileOperation(1, c.injected);
      message = test::MessageOf([&] { c.write(out.Stream()); });
      testing::FailNthFileOperation(0, 0);
    }
    EXPECT_EQ(message, c.message) << c.what;
  }
  // Only Linux has a device that is always full, and the C library of
  // Windows has no "disk quota exceeded" (0 there: it falls to the device).
  if (!unavailable.empty()) GTEST_SKIP() << "no such device or error here:" << unavailable;
}

TEST(FileStream, OpenMatchesLetterCaseAndRefusesFoldersAndMissingFiles) {
  test::TempDir dir;
  dir.Write("TIM/DATA_LOGO.tim", "abc");
  // Both the folder and the extension differ in case from what was written: tim/DATA_LOGO.TIM has
  // to find TIM/DATA_LOGO.tim. Path() then gives back the spelling asked for.
  FileStream stream = FileStream::Open(dir / "tim/DATA_LOGO.TIM", Access::kReadExclusive);
  EXPECT_EQ(stream.Size(), 3u);
  EXPECT_EQ(stream.Path(), dir / "tim/DATA_LOGO.TIM");
  EXPECT_EQ(test::MessageOf([&] { FileStream::Open(dir / "TIM", Access::kReadExclusive); }),
            "Cannot open file " + (dir / "TIM"));
  EXPECT_EQ(test::MessageOf([&] { FileStream::Open(dir / "none", Access::kReadShared); }),
            "Cannot open file " + (dir / "none"));
}

// Each kind of file read whole is measured first: a sparse file of
// gigabytes is refused, naming it, without being read.
TEST(FileStream, AFileLargerThanAnyOfItsKindIsRefusedUnread) {
  test::TempDir dir;
  const std::string path = dir.Write("result.log", "#Format: PAK\r\n");
  EXPECT_EQ(ReadWholeFile(path, kLogLimit), "#Format: PAK\r\n");
  for (const SizeLimit& limit : {kLogLimit, kListLimit, kOffsetTableLimit, kStringBlockLimit,
                                 kEditedTextLimit, kFontMetricsLimit}) {
    SCOPED_TRACE(std::string(limit.Kind));
    // One byte over the limit is the smallest size to be refused. Growing the file this way writes
    // no data, so even large limits cost little on a file system with sparse files.
    std::filesystem::resize_file(path, limit.Bytes + 1);
    EXPECT_EQ(test::MessageOf([&] { ReadWholeFile(path, limit); }),
              path + " holds " + std::to_string(limit.Bytes + 1) + " bytes, more than any " +
                  std::string(limit.Kind) + " has (at most " + std::to_string(limit.Bytes) +
                  "); it is damaged or of another kind");
  }
  // 2 << 30 is 2147483648, one more than a signed 32-bit number can hold, so the size must be
  // carried and printed in 64 bits. LoadLines has to apply the limit just as ReadWholeFile does.
  std::filesystem::resize_file(path, std::uint64_t{2} << 30);
  EXPECT_NE(test::MessageOf([&] { LoadLines(path, kLogLimit); }).find(" holds 2147483648 bytes"),
            std::string::npos);
}

TEST(FileStream, ReadsPastTheEndAreStreamReadErrors) {
  test::TempDir dir;
  // The file has offsets 0 to 4. Four bytes from 2 would need offset 5, and so would three bytes
  // from 3; four bytes from 1 end exactly at the last byte and must succeed, even after the two
  // failed reads.
  FileStream stream = FileStream::Open(dir.Write("f", "12345"), Access::kReadExclusive);
  char buffer[8];
  // The message names the file read.
  EXPECT_EQ(test::MessageOf([&] { stream.ReadAt(2, buffer, 4); }),
            "Stream read error: " + (dir / "f"));
  stream.Seek(3);
  EXPECT_EQ(test::MessageOf([&] { stream.Read(buffer, 3); }), "Stream read error: " + (dir / "f"));
  stream.ReadAt(1, buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "2345");
}

// Small copies and copies of a megabyte or more go different ways on some
// systems; both start and stop where the streams stand.
TEST(FileStream, CopyBytesCopiesFromTheCurrentPositionsAndFailsShort) {
  for (const std::size_t size : {std::size_t{8}, std::size_t{(5 << 20) / 2 + 7}}) {
    SCOPED_TRACE(size);
    test::TempDir dir;
    std::string bytes(size, '\0');
    // The pattern repeats every 23 bytes, which shares no factor with a power of two, so a block
    // put down at a wrong offset of such a size shows up as a difference.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
    FileStream from = FileStream::Open(dir.Write("from", bytes), Access::kReadExclusive);
    OutputFile out = OutputFile::Create(dir / "to");
    // One byte written here and the seek to 2 below set the two streams at different positions, so
    // a copy that mixed them up or began at zero would be noticed.
    out.Stream().Write("<", 1);
    from.Seek(2);
    // With size 8 this copies the four bytes at offsets 2 to 5: the source then stands at 6 (size
    // - 2) and the output at 5 (size - 3), counting the "<" before them.
    CopyBytes(from, out.Stream(), size - 4);
    EXPECT_EQ(from.Position(), size - 2);
    EXPECT_EQ(out.Stream().Position(), size - 3);
    // Two bytes are left in the source and `size` are asked for, so the copy runs short; the error
    // names the source, not the output.
    EXPECT_EQ(test::MessageOf([&] { CopyBytes(from, out.Stream(), size); }),
              "Stream read error: " + (dir / "from"));
    // The last two bytes may or may not have gone before the source ran out.
    EXPECT_LE(out.Stream().Size(), size - 1) << "only the bytes copied, none reserved beyond them";
    out.Commit();
    // Only the first size - 3 bytes are compared, as up to two more may follow them. The
    // comparison sits inside EXPECT_TRUE so that a mismatch does not print megabytes.
    EXPECT_TRUE(test::ReadFile(dir / "to").substr(0, size - 3) == "<" + bytes.substr(2, size - 4));
  }
}

TEST(FileStream, CopyBytesHandlesDataLargerThanItsBuffer) {
  test::TempDir dir;
  // The odd 17 bytes leave a last piece that does not fill a buffer.
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  FileStream from = FileStream::Open(dir.Write("from", big), Access::kReadExclusive);
  OutputFile out = OutputFile::Create(dir / "to");
  CopyBytes(from, out.Stream(), big.size());
  out.Commit();
  EXPECT_EQ(test::ReadFile(dir / "to"), big);
}

// A sparse source of `size` bytes with a mark at the start of every chunk,
// so that a whole copy is checked by a few reads.
std::string SparseSource(const test::TempDir& dir, std::uint64_t size) {
  const std::string path = dir / "big.source";
  test::MakeFileOfSize(path, size);
  // The stream closes on return, which it must do before a caller can open the path. The path is
  // the same on every call, so streams on an earlier source in this folder must be closed before
  // the next call.
  FileStream file = FileStream::Open(path, Access::kReadWriteExclusive);
  for (std::uint64_t at = 0; at < size; at += kCopyChunkSize) {
    // The first chunk begins with 'A', the second with 'B' and so on, so chunks that were swapped
    // or left out can be told apart.
    const char mark = static_cast<char>('A' + at / kCopyChunkSize);
    file.WriteAt(at, &mark, 1);
  }
  const char last = 'z';
  file.WriteAt(size - 1, &last, 1);
  return path;
}

// Where the system will not copy inside the kernel (another file system, an
// old kernel, a file system that cannot), the copy goes on through a buffer
// from where the kernel stopped, whether it refused the first chunk or a later one.
TEST(FileStream, CopyBytesGoesOnThroughABufferWhereTheKernelRefusesToCopy) {
  // The descriptors are invalid, so nothing is copied; only ENOSYS says that there is no such call
  // at all, while another error means it exists and turned these down.
  if (system::CopyInKernel(-1, -1, 1) < 0 && errno == ENOSYS) {
    GTEST_SKIP() << "this system copies through a buffer only";
  }
  test::TempDir dir;
  // A full chunk and more than a megabyte after it make the copy take at least two steps, so that
  // there is a second one to refuse.
  const std::uint64_t size = kCopyChunkSize + (std::uint64_t{1} << 20) + 17;
  const std::string source = SparseSource(dir, size);
  const std::string expected = test::ReadFile(source);
  for (const int refusal : {EXDEV, EINVAL, ENOSYS}) {
    // With 1 the buffer does the whole copy; with 2 the kernel has already moved the first chunk,
    // and the buffer must go on behind it without repeating or losing bytes.
    for (const int refused_copy : {1, 2}) {
      SCOPED_TRACE("errno " + std::to_string(refusal) + ", copy " + std::to_string(refused_copy));
      FileStream from = FileStream::Open(source, Access::kReadExclusive);
      OutputFile out = OutputFile::Create(dir / "to");
      testing::FailNthFileOperation(refused_copy, refusal);
      CopyBytes(from, out.Stream(), size);
      // Cleared before Commit, so that a failure not yet used cannot strike there and be taken for
      // a fault of the copy.
      testing::FailNthFileOperation(0, 0);
      out.Commit();
      EXPECT_TRUE(test::ReadFile(dir / "to") == expected);
    }
  }
}

// A long copy must be abandonable between chunks when the user asks to stop.
TEST(FileStream, CopyBytesCallsBackBetweenChunksAndStopsWhenTheCallbackThrows) {
  test::TempDir dir;
  struct Case {
    std::uint64_t size;
    int calls;
  };
  // The callback runs between chunks, not after the last: one full chunk gives 0 calls, two bytes
  // more give 1, and two chunks and five bytes give 2. The extra 2 and 5 also keep the final 'z'
  // off the mark that starts the last chunk.
  const Case cases[] = {{kCopyChunkSize, 0}, {kCopyChunkSize + 2, 1}, {2 * kCopyChunkSize + 5, 2}};
  for (const Case& c : cases) {
    FileStream from = FileStream::Open(SparseSource(dir, c.size), Access::kReadShared);
    OutputFile out = OutputFile::Create(dir / "copy");
    int calls = 0;
    CopyBytes(from, out.Stream(), c.size, [&] { ++calls; });
    EXPECT_EQ(calls, c.calls) << c.size;
    EXPECT_EQ(out.Stream().Size(), c.size);
    for (std::uint64_t at = 0; at < c.size; at += kCopyChunkSize) {
      char mark = 0;
      out.Stream().ReadAt(at, &mark, 1);
      EXPECT_EQ(mark, static_cast<char>('A' + at / kCopyChunkSize)) << at;
    }
    char last = 0;
    out.Stream().ReadAt(c.size - 1, &last, 1);
    EXPECT_EQ(last, 'z');
  }

  FileStream from = FileStream::Open(SparseSource(dir, 3 * kCopyChunkSize), Access::kReadShared);
  OutputFile out = OutputFile::Create(dir / "stopped");
  int calls = 0;
  // The callback's own error must come out of CopyBytes unchanged. It is thrown after the first of
  // three chunks, so one call is counted and both streams stand at exactly one chunk.
  EXPECT_EQ(test::MessageOf([&] {
              CopyBytes(from, out.Stream(), 3 * kCopyChunkSize, [&] {
                ++calls;
                throw Error("Stopped");
              });
            }),
            "Stopped");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(from.Position(), kCopyChunkSize);
  EXPECT_EQ(out.Stream().Size(), kCopyChunkSize);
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
  // One entry means that the dropped output left neither a temporary nor a lock file beside the
  // target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  OutputFile out = OutputFile::Create(path);
  out.Stream().Write("new", 3);
  out.Commit();
  EXPECT_EQ(test::ReadFile(path), "new");
}

TEST(OutputFile, ReplacesAnEntryThatDiffersInCaseAndKeepsItsPermissions) {
  test::TempDir dir;
  const std::string earlier = dir.Write("RESULT.LOG", "old");
  test::SetPermissionBits(earlier, 0640);
  OutputFile out = OutputFile::Create(dir / "result.log");
  out.Stream().Write("new", 3);
  out.Commit();
  EXPECT_EQ(test::ReadFile(earlier), "new");
  // The folder is listed rather than the name opened, because opening "result.log" succeeds on a
  // system that ignores case. No entry of that spelling means that RESULT.LOG kept its name.
  EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(dir.Path()), {},
                          [](const auto& entry) {
                            return entry.path().filename() == "result.log";
                          }),
            0);
  const std::optional<unsigned> bits = test::PermissionBits(earlier);
  if (!bits) {
    GTEST_SKIP() << "Windows files have no permission bits to keep (WindowsOutputFile checks "
                    "the attributes they keep instead)";
  }
  EXPECT_EQ(*bits, 0640u);
}

TEST(OutputFile, RefusesAHeldFileAFolderAndAMissingFolder) {
  test::TempDir dir;
  const std::string held = dir.Write("DATA.MTD", "source");
  FileStream source = FileStream::Open(held, Access::kReadWriteExclusive);
  const std::string in_use = ": the file is in use by another program";
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(held); }),
            "Cannot create file " + held + in_use);
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(dir / "data.mtd"); }),
            "Cannot create file " + (dir / "data.mtd") + in_use);
  std::filesystem::create_directory(dir / "TIM");
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(dir / "TIM"); }),
            "Cannot create file " + (dir / "TIM"));
  // A missing folder is not created on the way; the output is refused.
  EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(dir / "none/x"); }),
            "Cannot create file " + (dir / "none/x"));
  source.Close();  // on Windows a held file cannot be read by anyone else
  EXPECT_EQ(test::ReadFile(held), "source");
}

TEST(OutputFile, WhileWrittenTheEarlierFileCannotBeOpened) {
  test::TempDir dir;
  const std::string path = dir.Write("out.bin", "earlier");
  // Create alone takes hold of the earlier file: nothing has been written yet when the open below
  // is refused.
  OutputFile out = OutputFile::Create(path);
  EXPECT_EQ(test::MessageOf([&] { FileStream::Open(path, Access::kReadShared); }),
            "Cannot open file " + path);
}

TEST(OutputFile, TakesNamesAsLongAsTheFileSystemAllows) {
  test::TempDir dir;
  // 251 letters and ".txt" make 255, the usual longest name. A temporary or lock name formed by
  // adding to the whole target name would be too long to create.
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
  // The first output could have been put in place by itself, yet the failure of the second must
  // leave its old contents standing. The message names the target that failed.
  EXPECT_EQ(test::MessageOf([&] {
              OutputFile::CommitAll({&a, &b});
            }),
            "Cannot create file " + (dir / "TABLE.bin"));
  EXPECT_EQ(test::ReadFile(first), "old table");
}

}  // namespace
}  // namespace eitool
