#include "core/platform/process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/platform/output_file.h"
#include "core/platform/paths.h"
#include "support/child_process.h"
#include "support/test_files.h"
#include "support/test_support.h"

namespace eitool {
namespace {

// No line end: Windows' C library would print it as two bytes.
const char kMessage[] = "eitool: a message printed while a game file is open";

// Started with the streams named in its first argument closed ("02": input
// and error), as main() does: every closed one must become the null device,
// prints must succeed, and none may reach the file opened next. The codes
// say which check failed.
int StartedWithClosedStreams(const std::vector<std::string>& arguments) {
  ReopenClosedStandardStreams();
  OutputFile game = OutputFile::Create(JoinPath(arguments.at(1), "GAME.BIN"));
  for (const char number : arguments.at(0)) {
    if (!test::StandardStreamIsNullDevice(number - '0')) return 10 + (number - '0');
  }
  if (std::fputs(kMessage, stdout) < 0 || std::fflush(stdout) != 0) return 2;
  if (std::fputs(kMessage, stderr) < 0 || std::fflush(stderr) != 0) return 3;
  if (std::fgetc(stdin) != EOF || std::ferror(stdin)) return 4;
  game.Stream().Write("game", 4);
  game.Commit();
  return 0;
}
const test::ChildRole kStartedWithClosedStreams("started-with-closed-streams",
                                                StartedWithClosedStreams);

TEST(ReopenClosedStandardStreams, ClosedStreamsGetTheNullDeviceAndNeverReachAFile) {
  for (const std::string closed : {"0", "1", "2", "12", "012"}) {
    SCOPED_TRACE("closed: " + closed);
    test::TempDir dir;
    const auto use = [&](char number) {
      return closed.find(number) != std::string::npos ? test::StreamUse::kClosed
                                                      : test::StreamUse::kCaptured;
    };
    test::ProgramRun streams;
    streams.input = use('0');
    streams.output = use('1');
    streams.error = use('2');
    const test::ProgramOutcome child = kStartedWithClosedStreams.Run({closed, dir.Path()}, streams);
    ASSERT_EQ(child.exit_code, 0) << child.error;
    EXPECT_EQ(test::ReadFile(dir / "GAME.BIN"), "game");
    // The streams left open still carry what was printed.
    EXPECT_EQ(child.output, use('1') == test::StreamUse::kClosed ? "" : kMessage);
    EXPECT_EQ(child.error, use('2') == test::StreamUse::kClosed ? "" : kMessage);
  }
}

// Copies its input to its output and says one word on its error stream.
int CopiesInputToOutput(const std::vector<std::string>&) {
  ReopenClosedStandardStreams();
  for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) std::fputc(c, stdout);
  std::fputs("done", stderr);
  return std::ferror(stdin) || std::fflush(stdout) != 0 || std::fflush(stderr) != 0 ? 1 : 0;
}
const test::ChildRole kCopiesInputToOutput("copies-input-to-output", CopiesInputToOutput);

TEST(ReopenClosedStandardStreams, OpenStreamsStayAsTheyAre) {
  test::TempDir dir;
  const std::string input = dir.Write("input.txt", "what the caller gave");
  test::ProgramRun streams;
  streams.input = {test::StreamUse::kFile, input};
  const test::ProgramOutcome child = kCopiesInputToOutput.Run({}, streams);
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.output, "what the caller gave");
  EXPECT_EQ(child.error, "done");
}

}  // namespace
}  // namespace eitool
