#include "core/platform/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/platform/case_lookup.h"
#include "core/platform/error.h"
#include "core/platform/fault_injection.h"
#include "core/platform/file_stream.h"
#include "core/platform/native_path.h"
#include "core/platform/paths.h"
#include "support/child_process.h"
#include "support/test_files.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.insert(FromNativePath(entry.path().filename()));
  }
  return names;
}

const std::string kSameName = ": two outputs of one run would have the same name";

// Two outputs of one name would each replace the other's file: the second
// must be refused while the first is under way, whether or not a file of
// that name exists yet, and however the name is spelt.
TEST(OutputFileName, IsHeldFromCreateUntilCommitOrDrop) {
  struct Case {
    const char* second;
    bool target_exists;
  };
  const Case cases[] = {
      {"TABLE.BIN", false}, {"table.bin", false}, {"TABLE.BIN", true}, {"table.bin", true}};
  for (const Case& c : cases) {
    test::TempDir dir;
    if (c.target_exists) dir.Write("TABLE.BIN", "old");
    {
      OutputFile first = OutputFile::Create(dir / "TABLE.BIN");
      EXPECT_EQ(test::MessageOf([&] { OutputFile::Create(dir / c.second); }),
                "Cannot create file " + (dir / c.second));
      first.Stream().Write("new", 3);
      first.Commit();
      OutputFile again = OutputFile::Create(dir / c.second);  // free once committed
    }
    { OutputFile dropped = OutputFile::Create(dir / "TABLE.BIN"); }
    OutputFile again = OutputFile::Create(dir / c.second);  // free once dropped
    EXPECT_EQ(test::ReadFile(dir / "TABLE.BIN"), "new");
  }
}

// An operation lists a folder it holds once and trusts the listing for names
// it lacks. A file another program adds meanwhile is replaced, as an earlier
// file would be, and nothing is left beside it.
TEST(OutputFileName, AFileAddedAfterTheListingIsReplacedWhole) {
  test::TempDir dir;
  CaseLookup lookup;
  {
    OutputFile first = OutputFile::Create(dir / "A.BIN", lookup);
    first.Stream().Write("a", 1);
    first.Commit();
  }
  dir.Write("B.BIN", "another program's");
  OutputFile second = OutputFile::Create(dir / "B.BIN", lookup);
  second.Stream().Write("ours", 4);
  second.Commit();
  EXPECT_EQ(test::ReadFile(dir / "B.BIN"), "ours");
  std::set<std::string> names = NamesIn(dir.Path());
  names.erase(".eitool-lock");  // the folder's hold, while the lookup lives
  EXPECT_EQ(names, (std::set<std::string>{"A.BIN", "B.BIN"}));
}

// Another run writing the pair MENU.OFS and MENU.BIN into the folder given:
// 0 when it wrote them, 1 when it was refused the first of them (as a name
// held by someone else is), 2 for any other failure.
int WritesTheMenuPair(const std::vector<std::string>& arguments) {
  const std::string offsets = JoinPath(arguments.at(0), "MENU.OFS");
  const std::string message = test::MessageOf([&] {
    WriteWholeFiles({{offsets, "theirs"}, {JoinPath(arguments.at(0), "MENU.BIN"), "theirs"}});
  });
  if (message == "(no error)") return 0;
  return message == "Cannot create file " + offsets ? 1 : 2;
}
const test::ChildRole kWritesTheMenuPair("writes-the-menu-pair", WritesTheMenuPair);

TEST(OutputFileName, IsHeldAgainstOtherProcesses) {
  test::TempDir dir;
  OutputFile offsets = OutputFile::Create(dir / "MENU.OFS");
  OutputFile block = OutputFile::Create(dir / "MENU.BIN");
  offsets.Stream().Write("ours", 4);
  block.Stream().Write("ours", 4);
  EXPECT_EQ(kWritesTheMenuPair.Run({dir.Path()}).exit_code, 1);
  for (const std::string& name : NamesIn(dir.Path())) EXPECT_TRUE(IsWorkingFileName(name)) << name;
  OutputFile::CommitAll({&offsets, &block});
  EXPECT_EQ(test::ReadFile(dir / "MENU.OFS"), "ours");
  EXPECT_EQ(test::ReadFile(dir / "MENU.BIN"), "ours");
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"MENU.OFS", "MENU.BIN"}));
  // Once ours are in place, the other run may write them.
  EXPECT_EQ(kWritesTheMenuPair.Run({dir.Path()}).exit_code, 0);
  EXPECT_EQ(test::ReadFile(dir / "MENU.OFS"), "theirs");
}

// Two runs rebuilding the same pair at once: another process writes the pair
// at every step of this one's commit in turn. Whatever each achieves, the
// pair in place must come from one of them.
TEST(OutputFileName, PairsOfConcurrentWritersNeverMix) {
  for (const bool earlier_pair : {false, true}) {
    test::TempDir dir;
    const auto ours = [&] {
      OutputFile offsets = OutputFile::Create(dir / "MENU.OFS");
      OutputFile block = OutputFile::Create(dir / "MENU.BIN");
      offsets.Stream().Write("ours", 4);
      block.Stream().Write("ours", 4);
      OutputFile::CommitAll({&offsets, &block});
    };
    std::vector<int> their_outcomes;
    const auto theirs = [&] {
      their_outcomes.push_back(kWritesTheMenuPair.Run({dir.Path()}).exit_code);
    };
    const auto reset = [&] {
      fs::remove(ToNativePath(dir / "MENU.OFS"));
      fs::remove(ToNativePath(dir / "MENU.BIN"));
      if (earlier_pair) WriteWholeFiles({{dir / "MENU.OFS", "old"}, {dir / "MENU.BIN", "old"}});
    };
    reset();
    testing::FailNthFileOperation(0, 0);
    ours();
    const int steps = testing::FileOperationsSoFar();
    for (int n = 1; n <= steps; ++n) {
      reset();
      testing::RunBeforeNthFileOperation(n, theirs);
      ours();
      testing::FailNthFileOperation(0, 0);
      EXPECT_EQ(test::ReadFile(dir / "MENU.OFS"), test::ReadFile(dir / "MENU.BIN")) << "step " << n;
      EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"MENU.OFS", "MENU.BIN"}))
          << "step " << n;
    }
    // The other run started at every step, and either wrote or was refused.
    ASSERT_EQ(their_outcomes.size(), static_cast<std::size_t>(steps));
    for (const int outcome : their_outcomes) EXPECT_TRUE(outcome == 0 || outcome == 1) << outcome;
  }
}

// A table whose string block has its own name would lose one of the two.
TEST(OutputFileName, TwoOutputsOfOneNameAreRefusedAndNothingIsWritten) {
  test::TempDir dir;
  const std::string earlier = dir.Write("MENU.BIN", "old");
  for (const char* second : {"MENU.BIN", "menu.bin"}) {
    EXPECT_EQ(test::MessageOf([&] {
                WriteWholeFiles({{earlier, "offsets"}, {dir / second, "strings"}});
              }),
              "Cannot create file " + (dir / second) + kSameName);
    EXPECT_EQ(test::ReadFile(earlier), "old");
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"MENU.BIN"});
  }
  OutputFile output = OutputFile::Create(earlier);
  output.Stream().Write("new", 3);
  EXPECT_EQ(test::MessageOf([&] {
              OutputFile::CommitAll({&output, &output});
            }),
            "Cannot create file " + earlier + kSameName);
  EXPECT_EQ(test::ReadFile(earlier), "old");
}

// "Cannot create file" says why when the system names a cause a user can
// act on, and the check that writes nothing says the same beforehand.
TEST(OutputFileCause, IsNamedWhenTheSystemGivesOne) {
  struct Case {
    int error_number;
    const char* cause;  // after the path
  };
  const Case cases[] = {{EACCES, ": the folder is read-only"},
                        {EROFS, ": the folder is read-only"},
                        {ENOSPC, ""},
                        {EIO, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error_number);
    test::TempDir dir;
    testing::FailNthFileOperation(1, c.error_number);
    EXPECT_EQ(test::MessageOf([&] { WriteWholeFile(dir / "MENU.BIN", "new"); }),
              "Cannot create file " + (dir / "MENU.BIN") + c.cause);
    testing::FailNthFileOperation(0, 0);
    EXPECT_TRUE(NamesIn(dir.Path()).empty());
  }
}

TEST(OutputFileCause, AFileHeldOpenIsInUse) {
  test::TempDir dir;
  const std::string held = dir.Write("MENU.BIN", "old");
  FileStream holder = FileStream::Open(held, Access::kReadWriteExclusive);
  const std::string expected =
      "Cannot create file " + held + ": the file is in use by another program";
  EXPECT_EQ(test::MessageOf([&] { CheckOutputCanBeCreated(held); }), expected);
  EXPECT_EQ(test::MessageOf([&] { WriteWholeFile(held, "new"); }), expected);
  holder.Close();
  EXPECT_EQ(test::ReadFile(held), "old");
  EXPECT_EQ(test::MessageOf([&] { CheckOutputCanBeCreated(held); }), "(no error)");
}

// Root may write a folder whose permissions say read-only; what matters is
// that the check foresees what the creation does, either way.
TEST(OutputFileCause, AReadOnlyFolderIsFoundWithoutWriting) {
  test::TempDir dir;
  const std::string folder = dir / "locked";
  fs::create_directories(folder);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const std::string path = JoinPath(folder, "MENU.BIN");
  const std::string check = test::MessageOf([&] { CheckOutputCanBeCreated(path); });
  EXPECT_TRUE(NamesIn(folder).empty());
  const std::string create = test::MessageOf([&] { WriteWholeFile(path, "new"); });
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(check, create);
  if (create != "(no error)") {
    EXPECT_EQ(create, "Cannot create file " + path + ": the folder is read-only");
  }
}

TEST(OutputFileName, ALockFileLeftByAKilledRunHoldsNothing) {
  test::TempDir dir;
  WriteWholeFile(dir / "RESULT.LOG", "log");  // leftovers of this folder were swept here
  dir.Write(".menu.bin.eitool-lock", "");
  WriteWholeFile(dir / "MENU.BIN", "new");
  EXPECT_EQ(NamesIn(dir.Path()), (std::set<std::string>{"MENU.BIN", "RESULT.LOG"}));
}

// Where the system offers files without a name, a killed run can leave no
// partial output behind: nothing but the name's lock shows while writing.
TEST(OutputFileTemporary, HasNoNameWhileWritten) {
  test::TempDir dir;
  OutputFile output = OutputFile::Create(dir / "LOGO.TIM");
  output.Stream().Write("image", 5);
  const std::set<std::string> names = NamesIn(dir.Path());
  if (names.size() == 2) GTEST_SKIP() << "this file system gives temporaries names";
  EXPECT_EQ(names, std::set<std::string>{".logo.tim.eitool-lock"});
  output.Commit();
  EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{"LOGO.TIM"});
  EXPECT_EQ(test::ReadFile(dir / "LOGO.TIM"), "image");
}

// Where it does not, the temporary says whose it is and which process
// writes it, even for a target name as long as names can be.
TEST(OutputFileTemporary, ANamedOneTellsItsTargetAndProcess) {
  for (const std::string& target : {std::string("LOGO.TIM"), std::string(251, 'A') + ".txt"}) {
    test::TempDir dir;
    testing::FailNthFileOperation(2, EOPNOTSUPP);  // after the lock: refuse a file without a name
    OutputFile output = OutputFile::Create(dir / target);
    testing::FailNthFileOperation(0, 0);
    output.Stream().Write("image", 5);
    std::set<std::string> names = NamesIn(dir.Path());
    ASSERT_EQ(names.size(), 2u);
    names.erase(names.begin()->ends_with(".eitool-lock") ? names.begin()
                                                         : std::next(names.begin()));
    const std::string temporary = *names.begin();
    const std::string prefix =
        "." + target.substr(0, 200) + ".eitool-" + std::to_string(test::ThisProcessId()) + "-";
    EXPECT_EQ(temporary.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(temporary.ends_with(".tmp")) << temporary;
    EXPECT_TRUE(IsWorkingFileName(temporary));
    output.Commit();
    EXPECT_EQ(NamesIn(dir.Path()), std::set<std::string>{target});
    EXPECT_EQ(test::ReadFile(dir / target), "image");
  }
}

// What killed runs left behind is removed when the folder is written again,
// but only what nobody can be working on.
TEST(OutputFileTemporary, LeftoversOfEndedRunsAreSweptAndNothingElse) {
  test::TempDir dir;
  const std::string ended = std::to_string(test::IdOfAnEndedProcess());
  const std::string alive = std::to_string(test::ThisProcessId());
  struct Case {
    std::string name;
    bool swept;
  };
  const Case cases[] = {
      {".DATA.MTD.eitool-" + ended + "-k3j9x0qa.tmp", true},  {".menu.bin.eitool-lock", true},
      {".DATA.MTD.eitool-" + alive + "-k3j9x0qa.tmp", false},  // its process still runs
      {".DATA.MTD.eitool-" + ended + "-k3j9x0qa.old", false},  // an earlier file kept aside
      {".DATA.MTD.eitool-" + ended + "-k3j9.tmp", false},      // not a name this tool makes
      {"DATA.MTD.eitool-" + ended + "-k3j9x0qa.tmp", false},  {"DATA.MTD", false},
  };
  for (const Case& c : cases) dir.Write(c.name, std::string(100, 'x'));
  // One that its writer still holds, whatever its name says.
  const std::string held_name = ".FONT.FNT.eitool-" + ended + "-aaaaaaaa.tmp";
  const int held = test::HoldExclusively(dir.Write(held_name, "x"));
  ASSERT_GE(held, 0);

  WriteWholeFile(dir / "RESULT.LOG", "log");

  const std::set<std::string> names = NamesIn(dir.Path());
  for (const Case& c : cases) EXPECT_EQ(names.count(c.name), c.swept ? 0u : 1u) << c.name;
  EXPECT_EQ(names.count(held_name), 1u);
  test::Release(held);
}

}  // namespace
}  // namespace eitool
