// gettext's own tools and Python's polib as oracles of the PO files: what
// msgfmt accepts, what a translation editor saves, what msgmerge gives
// after a game update. Under CI a missing tool fails these tests
// (scripts/install-deps.sh installs them); elsewhere it skips them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "core/formats/text_table.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/run/project_log.h"
#include "support/test_support.h"

namespace eitool {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string output;  // standard output and error together
};

Outcome Shell(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {};
  Outcome outcome;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, got);
  outcome.status = pclose(pipe);
  return outcome;
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// A Python that has polib: the system's, when another one comes first.
std::optional<std::string> PythonWithPolib() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (Shell(std::string(python) + " -c 'import polib'").status == 0) return python;
  }
  return std::nullopt;
}

#define NEED_TOOL(found, name)                                                                  \
  do {                                                                                          \
    if (!(found)) {                                                                             \
      if (InCi()) FAIL() << name << " is missing; scripts/install-deps.sh installs it";        \
      GTEST_SKIP() << name << " is not installed";                                             \
    }                                                                                           \
  } while (false)

bool Have(const char* program) { return Shell(std::string("command -v ") + program).status == 0; }

class PoToolsTest : public ::testing::Test {
 protected:
  PoToolsTest() : state(observer) {}

  // Exports the table of `offsets` and `block` as game/NAME.OFS into `folder`.
  std::string ExportPo(const std::string& offsets, const std::string& block, const std::string& folder,
                       const std::string& name = "MENU") {
    dir.Write("game/" + name + ".bin", block);
    const std::string table = dir.Write("game/" + name + ".OFS", offsets);
    state.WorkDir = dir / folder;
    fs::create_directories(state.WorkDir);
    test::Extract(state, ExtractText, table, {.TextAsPo = true});
    return test::InFolder(state.WorkDir, name + ".po");
  }
  std::string ExportPo(const std::vector<std::string>& texts, const std::string& folder) {
    const samplekit::TextTable table = samplekit::MakeTextTable(texts);
    return ExportPo(table.offsets, table.block, folder);
  }

  // Inserts the edited file at `path` for game/MENU.OFS into `folder`.
  std::string Insert(const std::string& path, const std::string& folder) {
    observer.events.clear();
    state.WorkDir = dir / folder;
    fs::create_directories(state.WorkDir);
    state.LogLines = {path};
    state.SourceFile = dir / "game/MENU.OFS";
    state.SourceStream = FileStream::Open(state.SourceFile, Access::kReadWriteExclusive);
    return test::MessageOf([&] { RunInserter(state, test::Format("OFS"), 0); });
  }
  std::string Table(const std::string& folder) {
    return test::ReadFile(dir / (folder + "/MENU.OFS")) + "|" + test::ReadFile(dir / (folder + "/MENU.bin"));
  }

  // Runs a polib script on `po` (saved back in place, as an editor saves).
  void Polib(const std::string& python, const std::string& po, const std::string& body) {
    const std::string script = dir.Write("edit.py", "import polib, sys\npo = polib.pofile(sys.argv[1])\n" +
                                                        body + "po.save(sys.argv[1])\n");
    const Outcome run = Shell(python + " " + Quote(script) + " " + Quote(po));
    ASSERT_EQ(run.status, 0) << run.output;
  }

  test::TempDir dir;
  test::RecordingObserver observer;
  RunState state;
};

std::string AllByteValues() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes;
}

TEST_F(PoToolsTest, MsgfmtAcceptsEveryPoTheToolWrites) {
  NEED_TOOL(Have("msgfmt"), "msgfmt (gettext)");
  std::vector<std::string> pos;
  // Every stored byte, empty and repeated strings, lines past 79 columns.
  const std::string block = AllByteValues() + '\0' + '\0' + std::string(300, '\x22') + '\0';
  pos.push_back(ExportPo(test::Bytes({0, 0, 0, 0, 255, 0, 0, 1, 20, 0}), block, "synthetic"));
  pos.push_back(ExportPo(test::ReadFile(std::string(EITOOL_SOURCE_DIR) + "/samples/MENU.OFS"),
                         test::ReadFile(std::string(EITOOL_SOURCE_DIR) + "/samples/MENU.bin"), "samples"));
  for (const fs::directory_entry& entry :
       fs::directory_iterator(std::string(EITOOL_SOURCE_DIR) + "/fuzz/corpus/fuzz_text_export")) {
    const std::string sized = test::ReadFile(entry.path().string());
    ASSERT_GE(sized.size(), 2u);
    const std::size_t length = static_cast<unsigned char>(sized[0]) | static_cast<unsigned char>(sized[1]) << 8;
    pos.push_back(ExportPo(sized.substr(2, length), sized.substr(std::min(sized.size(), 2 + length)),
                           "corpus-" + entry.path().stem().string()));
  }
  for (const std::string& po : pos) {
    const Outcome checked = Shell("msgfmt --check -o /dev/null " + Quote(po));
    EXPECT_EQ(checked.status, 0) << po << "\n" << checked.output;
    EXPECT_EQ(checked.output, "") << po;  // not even a warning
  }
}

TEST_F(PoToolsTest, APoTranslatedWithPolibInsertsAsTheSameTranslationInTheBracketedFile) {
  const std::optional<std::string> python = PythonWithPolib();
  NEED_TOOL(python, "python3-polib");
  const std::string long_text = "THE KEY OPENS THE DOOR OF THE NORTH TOWER, BUT THE GUARD SEES EVERYONE WHO COMES";
  const std::string po = ExportPo({"HELLO", "YES", long_text, "NO", ""}, "export");
  // An editor's save: its own header fields, wrapping and a comment.
  Polib(*python, po,
        "po.metadata['Last-Translator'] = 'Тест <t@example.org>'\n"
        "for e in po:\n"
        "    if e.msgctxt == '00000000': e.msgstr = 'Привет, \"мир\"'\n"
        "    if e.msgctxt == '00000002': e.msgstr = 'Ключ открывает дверь северной башни, но стражник видит всех, кто приходит'\n"
        "    if e.msgctxt == '00000003': e.msgstr = 'Нет'; e.flags.append('fuzzy')\n"
        "    e.tcomment = 'checked'\n");
  ASSERT_EQ(Insert(po, "from-po"), "(no error)");
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"MENU.OFS: 2 of 5 entries translated (40%), 1 fuzzy, 2 untranslated",
                                      "Text inserted to MENU.bin"}));
  const std::string txt = dir.Write(
      "typed/MENU.txt",
      "[00000000]\r\n\xCF\xF0\xE8\xE2\xE5\xF2, \"\xEC\xE8\xF0\"\r\n[########]\r\n"
      "[00000001]\r\nYES\r\n[########]\r\n"
      "[00000002]\r\n\xCA\xEB\xFE\xF7 \xEE\xF2\xEA\xF0\xFB\xE2\xE0\xE5\xF2 \xE4\xE2\xE5\xF0\xFC "
      "\xF1\xE5\xE2\xE5\xF0\xED\xEE\xE9 \xE1\xE0\xF8\xED\xE8, \xED\xEE \xF1\xF2\xF0\xE0\xE6\xED\xE8\xEA "
      "\xE2\xE8\xE4\xE8\xF2 \xE2\xF1\xE5\xF5, \xEA\xF2\xEE \xEF\xF0\xE8\xF5\xEE\xE4\xE8\xF2\r\n[########]\r\n"
      "[00000003]\r\nNO\r\n[########]\r\n[00000004]\r\n\r\n[########]\r\n");
  ASSERT_EQ(Insert(txt, "from-txt"), "(no error)");
  EXPECT_EQ(Table("from-po"), Table("from-txt"));
}

// A game update: the new version's table exported, the old translation
// merged into it by msgmerge; changed sources come back fuzzy and keep the
// new source until the translator confirms them.
TEST_F(PoToolsTest, AfterMsgmergeTheEntriesWhoseSourceChangedKeepTheirSource) {
  const std::optional<std::string> python = PythonWithPolib();
  NEED_TOOL(Have("msgmerge"), "msgmerge (gettext)");
  NEED_TOOL(python, "python3-polib");
  const std::string old_po = ExportPo({"NEW GAME", "LOAD GAME", "QUIT TO THE DESKTOP"}, "v1");
  Polib(*python, old_po,
        "tr = {'NEW GAME': 'Новая игра', 'LOAD GAME': 'Загрузить', 'QUIT TO THE DESKTOP': 'Выйти на рабочий стол'}\n"
        "for e in po: e.msgstr = tr[e.msgid]\n");
  const std::string new_po = ExportPo({"NEW GAME", "LOAD A SAVED GAME", "QUIT TO THE DESKTOP", "OPTIONS"}, "v2");
  const std::string merged = dir / "v2/merged.po";
  const Outcome merge = Shell("msgmerge --quiet -o " + Quote(merged) + " " + Quote(old_po) + " " + Quote(new_po));
  ASSERT_EQ(merge.status, 0) << merge.output;
  ASSERT_EQ(Insert(merged, "out"), "(no error)");
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{"MENU.OFS: 2 of 4 entries translated (50%), 1 fuzzy, 1 untranslated",
                                      "Text inserted to MENU.bin"}));
  // The same translation typed into the bracketed file, the changed entry left as its new source.
  const std::string typed = dir.Write(
      "typed/MENU.txt",
      "[00000000]\r\n\xCD\xEE\xE2\xE0\xFF \xE8\xE3\xF0\xE0\r\n[########]\r\n[00000001]\r\nLOAD A SAVED GAME\r\n"
      "[########]\r\n[00000002]\r\n\xC2\xFB\xE9\xF2\xE8 \xED\xE0 \xF0\xE0\xE1\xEE\xF7\xE8\xE9 \xF1\xF2\xEE\xEB\r\n"
      "[########]\r\n[00000003]\r\nOPTIONS\r\n[########]\r\n");
  const std::string from_po = Table("out");
  // The source of v2 is game/MENU.OFS now: the typed twin inserts against it.
  ASSERT_EQ(Insert(typed, "typed-out"), "(no error)");
  EXPECT_EQ(from_po, Table("typed-out"));
}

}  // namespace
}  // namespace eitool
