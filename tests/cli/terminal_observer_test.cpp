#include "cli/terminal_observer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/platform/error.h"
#include "support/test_files.h"

namespace eitool::cli {
namespace {

std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.what();
  }
  return "";
}

// A journal nobody can read is a failed run, not a silent success.
TEST(TerminalObserver, RemembersWhyTheJournalCouldNotBeWritten) {
  // main() ignores SIGPIPE so a reader that went away shows as an error.
  const test::BrokenPipesFailWrites broken_pipes_fail;
  struct Case {
    const char* what;
    std::FILE* (*open)();
    const char* reason;
  };
  const Case cases[] = {
      {"full device", test::OpenFullDeviceStream, "No space left on device"},
      {"pipe without reader", test::PipeWithoutReader, test::BrokenPipeReason()},
  };
  bool no_full_device = false;
  for (const Case& c : cases) {
    for (const bool flush_lines : {false, true}) {
      std::FILE* journal = c.open();
      if (journal == nullptr && c.open == test::OpenFullDeviceStream) {
        no_full_device = true;  // only Linux has one
        continue;
      }
      ASSERT_NE(journal, nullptr) << c.what;
      {
        TerminalObserver observer(journal, stderr, false, flush_lines);
        // A failed line ends the run: the observer throws the run's error.
        // A line the C library buffers fails only when it is flushed, at the
        // end or at once, as the library chooses for this kind of stream.
        const std::string failure = "cannot write the journal: " + std::string(c.reason);
        const std::string thrown =
            MessageOf([&] { observer.JournalLineAdded("LOGO.TIM extracted."); });
        if (flush_lines || !thrown.empty()) {
          EXPECT_EQ(thrown, failure) << c.what;
        }
        EXPECT_EQ(observer.JournalFailed(), !thrown.empty()) << c.what;
        observer.Finish();
        EXPECT_TRUE(observer.JournalFailed()) << c.what;
        EXPECT_EQ(observer.JournalError(), c.reason) << c.what;
      }
      std::fclose(journal);
    }
  }
  if (no_full_device) GTEST_SKIP() << "no device that is always full here (Linux's /dev/full)";
}

TEST(TerminalObserver, AJournalWrittenInFullIsNoFailure) {
  std::FILE* journal = std::tmpfile();
  ASSERT_NE(journal, nullptr);
  {
    TerminalObserver observer(journal, stderr, false, false);
    observer.JournalLineAdded("LOGO.TIM extracted.");
    observer.Finish();
    EXPECT_FALSE(observer.JournalFailed());
    EXPECT_EQ(observer.JournalError(), "");
  }
  std::rewind(journal);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, journal), nullptr);
  EXPECT_EQ(std::string(line), "LOGO.TIM extracted.\n");
  std::fclose(journal);
}

}  // namespace
}  // namespace eitool::cli
