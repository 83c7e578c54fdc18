// The working folder's rule, which both views' folder choosers follow: take
// a folder, refuse a file, create a missing folder once the user agrees, and
// say so (staying open) when it cannot be created.

#include "app/working_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/platform/native_path.h"
#include "support/test_support.h"

namespace eitool::app {
namespace {

// Drives AcceptChosenFolder with a path and two callbacks, one answering the question whether to
// create the folder, the other receiving the message of a failure. The table pairs each path with
// the expected answer, the callbacks expected to run and the state of the disk afterwards. The
// later tests take single rules further: no question for an existing folder, parents created or
// left out together, a file refused.
TEST(WorkingFolder, AFolderIsTakenAFileIsNotAMissingOneIsCreatedOnceAgreedAFailureIsReported) {
  test::TempDir dir;
  dir.Write("file.txt", "x");
  std::filesystem::create_directories(ToNativePath(dir / "there"));
  const struct {
    const char* what;
    std::string path;
    // What the question callback returns; it has no effect in rows where no question is expected.
    bool agree;
    FolderAnswer answer;
    bool asked;
    bool reported;
    bool folder_after;
  } cases[] = {
      {"an existing folder", dir / "there", true, FolderAnswer::kTake, false, false, true},
      {"an existing file", dir / "file.txt", true, FolderAnswer::kStay, false, false, false},
      {"a new folder, agreed", dir / "new/Папка/deep", true, FolderAnswer::kTake, true, false,
       true},
      {"a new folder, refused", dir / "refused/x", false, FolderAnswer::kStay, true, false, false},
      {"below a file", dir / "file.txt/x", true, FolderAnswer::kStay, true, true, false},
      {"nothing typed", "", true, FolderAnswer::kStay, false, false, false},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so a string still empty after the call means its callback never ran.
    std::string asked;
    std::string reported;
    const FolderAnswer answer = AcceptChosenFolder(
        c.path,
        [&](const std::string& question) {
          asked = question;
          return c.agree;
        },
        [&](const std::string& message) { reported = message; });
    EXPECT_EQ(answer, c.answer) << c.what;
    EXPECT_EQ(!asked.empty(), c.asked) << c.what;
    if (c.asked) {
      EXPECT_EQ(asked, "The folder \"" + c.path + "\" does not exist.\nCreate it?") << c.what;
    }
    EXPECT_EQ(!reported.empty(), c.reported) << c.what << ": " << reported;
    // Only "file.txt/x" gets here: the user agrees, but a folder cannot be made below a file, so
    // the question is followed by a message and the answer is kStay.
    if (c.reported) {
      EXPECT_TRUE(reported.starts_with("Cannot create the folder \"" + c.path + "\": "))
          << reported;
    }
    // The empty path names no folder to look up.
    if (!c.path.empty()) {
      EXPECT_EQ(std::filesystem::is_directory(ToNativePath(c.path)), c.folder_after) << c.what;
    }
  }
}

TEST(FolderChooser, AnExistingFolderIsTakenWithoutAQuestion) {
  test::TempDir dir;
  int questions = 0;
  const auto answer = AcceptChosenFolder(
      dir.Path(),
      [&](const std::string&) {
        ++questions;
        // Refusing means a needless question would also spoil the kTake expected below.
        return false;
      },
      [](const std::string& message) { ADD_FAILURE() << message; });
  EXPECT_EQ(answer, FolderAnswer::kTake);
  EXPECT_EQ(questions, 0);
}

TEST(FolderChooser, AMissingFolderIsCreatedWithItsParentsOnlyWhenTheUserAgrees) {
  for (const bool agree : {true, false}) {
    // A new folder per pass: what the agreeing pass creates must not already exist in the refusing
    // one.
    test::TempDir dir;
    const std::string wanted = dir / "new/deeper/work";
    std::vector<std::string> asked;
    const auto answer = AcceptChosenFolder(
        wanted,
        [&](const std::string& question) {
          asked.push_back(question);
          return agree;
        },
        [](const std::string& message) { ADD_FAILURE() << message; });
    // Comparing the whole list also proves that the question came exactly once.
    EXPECT_EQ(asked, std::vector<std::string>{CreateFolderQuestion(wanted)});
    EXPECT_EQ(answer, agree ? FolderAnswer::kTake : FolderAnswer::kStay);
    EXPECT_EQ(std::filesystem::is_directory(wanted), agree);
    // After a refusal not even the topmost missing parent may be left behind.
    EXPECT_EQ(std::filesystem::exists(dir / "new"), agree);
  }
}

TEST(FolderChooser, AFileIsNoFolder) {
  test::TempDir dir;
  const std::string file = dir.Write("notes.txt", "x");
  // The question callback agrees, so kStay cannot come from a refused question.
  const auto answer = AcceptChosenFolder(
      file, [](const std::string&) { return true; }, [](const std::string&) {});
  EXPECT_EQ(answer, FolderAnswer::kStay);
}

}  // namespace
}  // namespace eitool::app
