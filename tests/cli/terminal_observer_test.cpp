#include "cli/terminal_observer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include "core/platform/error.h"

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
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* what;
    std::function<std::FILE*()> open;
    const char* reason;
  };
  const Case cases[] = {
      {"full device", [] { return std::fopen("/dev/full", "w"); }, "No space left on device"},
      {"pipe without reader",
       [] {
         int ends[2];
         if (::pipe(ends) != 0) return static_cast<std::FILE*>(nullptr);
         ::close(ends[0]);
         return ::fdopen(ends[1], "w");
       },
       "Broken pipe"},
  };
  for (const Case& c : cases) {
    for (const bool flush_lines : {false, true}) {
      std::FILE* journal = c.open();
      ASSERT_NE(journal, nullptr) << c.what;
      {
        TerminalObserver observer(journal, stderr, false, flush_lines);
        // A failed line ends the run: the observer throws the run's error.
        const std::string failure = flush_lines ? "cannot write the journal: " + std::string(c.reason) : "";
        EXPECT_EQ(MessageOf([&] { observer.ResultAdded("LOGO.TIM extracted."); }), failure) << c.what;
        EXPECT_EQ(observer.JournalFailed(), flush_lines) << c.what;  // buffered lines fail at the end
        observer.Finish();
        EXPECT_TRUE(observer.JournalFailed()) << c.what;
        EXPECT_EQ(observer.JournalError(), c.reason) << c.what;
      }
      std::fclose(journal);
    }
  }
  std::signal(SIGPIPE, previous);
}

TEST(TerminalObserver, AJournalWrittenInFullIsNoFailure) {
  std::FILE* journal = std::tmpfile();
  ASSERT_NE(journal, nullptr);
  {
    TerminalObserver observer(journal, stderr, false, false);
    observer.ResultAdded("LOGO.TIM extracted.");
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
