// The saved journal read back by real RTF readers from Debian's packages,
// when they are installed: its Cyrillic must come back as it was.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/journal_rtf.h"
#include "core/platform/utf8.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

// The journal of an extraction whose entry names are Cyrillic.
const std::vector<std::string> kJournal = {"ЛОГОТИП.TIM extracted.", "ЁЖИК_ёжик.BMP extracted."};

// Runs a shell command and returns what it printed, or nothing when it failed.
std::optional<std::string> Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
  return pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The lines of a text, whatever their ends; empty lines at its end dropped.
std::vector<std::string> SplitText(const std::string& text) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += text[i];
    }
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

class JournalRtfReadersTest : public ::testing::Test {
 protected:
  JournalRtfReadersTest() : saved(dir / "журнал.txt") { app::SaveJournalRtf(saved, kJournal); }

  test::TempDir dir;
  std::string saved;
};

TEST_F(JournalRtfReadersTest, UnrtfReadsTheCyrillicBack) {
  const std::optional<std::string> version = Output("unrtf --version 2>&1");
  if (!version) GTEST_SKIP() << "unrtf is not installed";
  // unrtf's stock text output writes a character outside Latin-1 as the low
  // byte of its code point, for want of a rule in its text.conf. The same
  // file with that one rule added makes it write "&#N;", which is turned
  // back into the character here; the parsing of the RTF is unrtf's own.
  const std::string marker = "search path is: ";
  const std::size_t at = version->find(marker);
  ASSERT_NE(at, std::string::npos) << *version;
  std::string search_path = version->substr(at + marker.size());
  search_path = search_path.substr(0, search_path.find_first_of("\r\n"));
  const std::string config = test::ReadFile(search_path + "/text.conf");
  test::TempDir conf;
  conf.Write("text.conf", config + "unisymbol_print\n\t&#%;\n");

  const std::optional<std::string> text =
      Output("unrtf -P " + Quote(conf.Path()) + " --text " + Quote(saved) + " 2>/dev/null");
  ASSERT_TRUE(text.has_value());
  // Its header and the rule under it come first; the document follows.
  const std::size_t body = text->find("-----------------\n");
  ASSERT_NE(body, std::string::npos) << *text;
  const std::string document = text->substr(body + 18);
  static const std::regex kReference("&#(\\d+);");
  std::string decoded;
  auto rest = document.cbegin();
  for (std::sregex_iterator match(document.begin(), document.end(), kReference), end; match != end;
       ++match) {
    decoded.append(rest, (*match)[0].first);
    AppendUtf8(decoded, static_cast<char32_t>(std::stoul((*match)[1].str())));
    rest = (*match)[0].second;
  }
  decoded.append(rest, document.cend());
  EXPECT_EQ(SplitText(decoded), kJournal);
}

TEST_F(JournalRtfReadersTest, LibreOfficeReadsTheCyrillicBack) {
  if (!Output("command -v soffice >/dev/null 2>&1")) {
    GTEST_SKIP() << "LibreOffice is not installed";
  }
  test::TempDir out;
  const std::string rtf = out / "journal.rtf";
  fs::copy_file(saved, rtf);
  const std::string command = "HOME=" + Quote(out.Path()) +
                              " soffice --headless --convert-to 'txt:Text (encoded):UTF8' "
                              "--outdir " +
                              Quote(out.Path()) + " " + Quote(rtf) + " >/dev/null 2>&1";
  ASSERT_TRUE(Output(command).has_value());
  std::string text = test::ReadFile(out / "journal.txt");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // its byte-order mark
  EXPECT_EQ(SplitText(text), kJournal);
}

}  // namespace
}  // namespace eitool
