// The journal saved from the window after a real run: the Cyrillic read back
// by real RTF readers from Debian's packages when they are installed.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStringList>
#include <QRegularExpression>
#include <QString>
#include <QTextEdit>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_window.h"
#include "gui_test_support.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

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

std::vector<std::string> SplitText(const QString& text) {
  std::vector<std::string> lines;
  for (const QString& line : text.split(QRegularExpression("\r\n|\r|\n"))) {
    lines.push_back(line.toStdString());
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A journal with Cyrillic in it, made by a real run from the window: the
// images of a package whose entry names are Windows-1251 Cyrillic.
class SavedJournalTest : public ::testing::Test {
 protected:
  SavedJournalTest() : form(std::make_unique<gui::MainWindow>(dialogs)) {
    // "ЛОГОТИП.TIM" and "ЁЖИК_ёжик.BMP" in Windows-1251.
    const std::string package = dir.Write(
        "game/ИГРА.MTD",
        samplekit::MakePackage({{"\xCB\xCE\xC3\xCE\xD2\xC8\xCF.TIM", samplekit::MakeTim(4, 8, 2)},
                                {"\xA8\xC6\xC8\xCA_\xB8\xE6\xE8\xEA.BMP",
                                 samplekit::MakeBmp24(4, 2)}}));
    dialogs.WillPick(FilterEntry::kPackages, {package});
    form->Button(app::Command::kAddFiles)->click();
    fs::create_directories(dir / "работа");
    dialogs.WillChoose(dir / "работа");
    form->Button(app::Command::kProcess)->click();
    test::WaitForRunEnd(*form);
    journal = test::JournalLines(*form);
    dialogs.WillSaveAs(dir / "журнал.txt");
    form->Button(app::Command::kSaveJournal)->click();
    saved = dir / "журнал.txt";
  }

  test::TempDir dir;
  test::ScriptedDialogs dialogs;
  std::unique_ptr<gui::MainWindow> form;
  std::vector<std::string> journal;
  std::string saved;
};

TEST_F(SavedJournalTest, TheJournalHoldsTheCyrillicNames) {
  EXPECT_EQ(journal, (std::vector<std::string>{"ЛОГОТИП.TIM extracted.",
                                               "ЁЖИК_ёжик.BMP extracted."}));
  EXPECT_TRUE(fs::exists(saved));
}

TEST_F(SavedJournalTest, UnrtfReadsTheCyrillicBack) {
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
  QString document = QString::fromUtf8(text->substr(body + 18));
  static const QRegularExpression kReference("&#(\\d+);");
  for (QRegularExpressionMatch match = kReference.match(document); match.hasMatch();
       match = kReference.match(document)) {
    document.replace(match.capturedStart(), match.capturedLength(),
                     QChar(static_cast<char16_t>(match.captured(1).toUInt())));
  }
  EXPECT_EQ(SplitText(document), journal);
}

TEST_F(SavedJournalTest, LibreOfficeReadsTheCyrillicBack) {
  if (!Output("command -v soffice >/dev/null 2>&1")) {
    GTEST_SKIP() << "LibreOffice is not installed";
  }
  test::TempDir out;
  const std::string rtf = out / "journal.rtf";
  fs::copy_file(saved, rtf);
  const std::string command = "HOME=" + Quote(out.Path()) +
                              " soffice --headless --convert-to 'txt:Text (encoded):UTF8' "
                              "--outdir " + Quote(out.Path()) + " " + Quote(rtf) +
                              " >/dev/null 2>&1";
  ASSERT_TRUE(Output(command).has_value());
  std::string text = test::ReadFile(out / "journal.txt");
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // its byte-order mark
  EXPECT_EQ(SplitText(QString::fromUtf8(text)), journal);
}

}  // namespace
}  // namespace eitool
