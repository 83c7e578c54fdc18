// gettext's own tools and Python's polib as oracles of the PO files: what
// msgfmt accepts, what a translation editor saves, what msgmerge gives
// after a game update. Under CI a missing tool fails these tests
// (scripts/install-deps.sh installs them); elsewhere it skips them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>

#include "core/formats/text/po_reader.h"
#include "core/formats/text/text_table.h"
#include "core/platform/error.h"
#include "core/platform/file_stream.h"
#include "core/platform/paths.h"
#include "core/run/replay.h"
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

// A Python that has polib: the system's, when another one comes first.
std::optional<std::string> PythonWithPolib() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    if (Shell(std::string(python) + " -c 'import polib'").status == 0) return python;
  }
  return std::nullopt;
}

#define NEED_TOOL(found, name)                                                                \
  do {                                                                                        \
    if (!(found)) {                                                                           \
      if (test::InCi()) FAIL() << name << " is missing; scripts/install-deps.sh installs it"; \
      GTEST_SKIP() << name << " is not installed";                                            \
    }                                                                                         \
  } while (false)

bool Have(const char* program) { return Shell(std::string("command -v ") + program).status == 0; }

class PoToolsTest : public ::testing::Test {
 protected:
  PoToolsTest() : bench(observer) {}

  // Exports the table of `offsets` and `block` as game/NAME.OFS into `folder`.
  std::string ExportPo(const std::string& offsets, const std::string& block,
                       const std::string& folder, const std::string& name = "MENU") {
    dir.Write("game/" + name + ".bin", block);
    const std::string table = dir.Write("game/" + name + ".OFS", offsets);
    bench.WorkDir = dir / folder;
    fs::create_directories(bench.WorkDir);
    test::Extract(bench, ExtractText, table, {.Variant = &kTextAsPo});
    return test::InFolder(bench.WorkDir, name + ".po");
  }
  std::string ExportPo(const std::vector<std::string>& texts, const std::string& folder) {
    const samplekit::TextTable table = samplekit::MakeTextTable(texts);
    return ExportPo(table.offsets, table.block, folder);
  }

  // Inserts the edited file at `path` for game/MENU.OFS into `folder`.
  std::string Insert(const std::string& path, const std::string& folder) {
    observer.events.clear();
    bench.WorkDir = dir / folder;
    fs::create_directories(bench.WorkDir);
    bench.LogLines = {path};
    bench.SourceFile = dir / "game/MENU.OFS";
    bench.SourceStream = FileStream::Open(bench.SourceFile, Access::kReadWriteExclusive);
    return test::MessageOf([&] { test::Insert(bench, test::Format("OFS"), 0); });
  }
  std::string Table(const std::string& folder) {
    return test::ReadFile(dir / (folder + "/MENU.OFS")) + "|" +
           test::ReadFile(dir / (folder + "/MENU.bin"));
  }

  // Runs a polib script on `po` (saved back in place, as an editor saves).
  void Polib(const std::string& python, const std::string& po, const std::string& body) {
    const std::string script =
        dir.Write("edit.py", "import polib, sys\npo = polib.pofile(sys.argv[1])\n" + body +
                                 "po.save(sys.argv[1])\n");
    const Outcome run = Shell(python + " " + Quote(script) + " " + Quote(po));
    ASSERT_EQ(run.status, 0) << run.output;
  }

  test::TempDir dir;
  test::RecordingObserver observer;
  test::HandlerBench bench;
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
                         test::ReadFile(std::string(EITOOL_SOURCE_DIR) + "/samples/MENU.bin"),
                         "samples"));
  for (const fs::directory_entry& entry :
       fs::directory_iterator(std::string(EITOOL_SOURCE_DIR) + "/fuzz/corpus/fuzz_text_export")) {
    const std::string sized = test::ReadFile(entry.path().string());
    ASSERT_GE(sized.size(), 2u);
    const std::size_t length =
        static_cast<unsigned char>(sized[0]) | static_cast<unsigned char>(sized[1]) << 8;
    pos.push_back(ExportPo(sized.substr(2, length),
                           sized.substr(std::min(sized.size(), 2 + length)),
                           "corpus-" + entry.path().stem().string()));
  }
  // Sources with printf conversions, which make their messages c-format.
  pos.push_back(
      ExportPo({"%d GOLD", "100% SURE", "%5.2f%%", "%s AND %d%", "%1$s", "%-3s%c"}, "printf"));
  for (const std::string& po : pos) {
    const Outcome checked = Shell("msgfmt --check -o /dev/null " + Quote(po));
    EXPECT_EQ(checked.status, 0) << po << "\n" << checked.output;
    EXPECT_EQ(checked.output, "") << po;  // not even a warning
  }
}

// A table whose file name is not UTF-8 (Windows-1251 bytes, as a game
// copied from a Windows disc may have): msgfmt takes its PO without a
// word, the header keeps the name's bytes, and the PO reads back.
TEST_F(PoToolsTest, ATableNameThatIsNotUtf8GivesAPoMsgfmtAndTheReaderTake) {
  NEED_TOOL(Have("msgfmt"), "msgfmt (gettext)");
  const std::string name = "\xCC\xC5\xCD\xDE";  // МЕНЮ
  const samplekit::TextTable table = samplekit::MakeTextTable({"HELLO", "YES"});
  const std::string po = ExportPo(table.offsets, table.block, "export", name);
  const std::string mo = dir / "export/out.mo";
  const Outcome checked = Shell("msgfmt --check -o " + Quote(mo) + " " + Quote(po));
  EXPECT_EQ(checked.status, 0) << checked.output;
  EXPECT_EQ(checked.output, "");
  EXPECT_NE(test::ReadFile(mo).find("Project-Id-Version: " + name + ".OFS\n"), std::string::npos);
  const PoCatalog catalog = ReadPo(test::ReadFile(po), "out.po");
  EXPECT_EQ(catalog.messages.size(), 2u);
}

TEST_F(PoToolsTest, APoTranslatedWithPolibInsertsAsTheSameTranslationInTheBracketedFile) {
  const std::optional<std::string> python = PythonWithPolib();
  NEED_TOOL(python, "python3-polib");
  const std::string long_text =
      "THE KEY OPENS THE DOOR OF THE NORTH TOWER, BUT THE GUARD SEES EVERYONE WHO COMES";
  const std::string po = ExportPo({"HELLO", "YES", long_text, "NO", ""}, "export");
  // An editor's save: its own header fields, wrapping and a comment.
  Polib(*python, po,
        "po.metadata['Last-Translator'] = 'Тест <t@example.org>'\n"
        "for e in po:\n"
        "    if e.msgctxt == '00000000': e.msgstr = 'Привет, \"мир\"'\n"
        "    if e.msgctxt == '00000002': e.msgstr = 'Ключ открывает дверь северной башни, но "
        "стражник видит всех, кто приходит'\n"
        "    if e.msgctxt == '00000003': e.msgstr = 'Нет'; e.flags.append('fuzzy')\n"
        "    e.tcomment = 'checked'\n");
  ASSERT_EQ(Insert(po, "from-po"), "(no error)");
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{
                "MENU.OFS: 2 of 5 entries translated (40%), 1 fuzzy, 2 untranslated",
                "Text inserted to MENU.bin"}));
  const std::string txt = dir.Write(
      "typed/MENU.txt",
      "[00000000]\r\n\xCF\xF0\xE8\xE2\xE5\xF2, \"\xEC\xE8\xF0\"\r\n[########]\r\n"
      "[00000001]\r\nYES\r\n[########]\r\n"
      "[00000002]\r\n\xCA\xEB\xFE\xF7 \xEE\xF2\xEA\xF0\xFB\xE2\xE0\xE5\xF2 \xE4\xE2\xE5\xF0\xFC "
      "\xF1\xE5\xE2\xE5\xF0\xED\xEE\xE9 \xE1\xE0\xF8\xED\xE8, \xED\xEE "
      "\xF1\xF2\xF0\xE0\xE6\xED\xE8\xEA "
      "\xE2\xE8\xE4\xE8\xF2 \xE2\xF1\xE5\xF5, \xEA\xF2\xEE "
      "\xEF\xF0\xE8\xF5\xEE\xE4\xE8\xF2\r\n[########]\r\n"
      "[00000003]\r\nNO\r\n[########]\r\n[00000004]\r\n\r\n[########]\r\n");
  ASSERT_EQ(Insert(txt, "from-txt"), "(no error)");
  EXPECT_EQ(Table("from-po"), Table("from-txt"));
}

// The c-format flag at work: msgfmt --check refuses a translation whose
// conversions differ from the source's, and an editor that marks such a
// message fuzzy writes both flags on one line, which reads as fuzzy.
TEST_F(PoToolsTest, ACFormatMessageIsCheckedByMsgfmtAndStaysFuzzyWhenMarked) {
  const std::optional<std::string> python = PythonWithPolib();
  NEED_TOOL(Have("msgfmt"), "msgfmt (gettext)");
  NEED_TOOL(python, "python3-polib");
  const std::string po = ExportPo({"%d GOLD", "YES"}, "export");
  Polib(*python, po, "po[0].msgstr = '%s ЗОЛОТА'\n");
  const Outcome wrong = Shell("msgfmt --check -o /dev/null " + Quote(po));
  EXPECT_NE(wrong.status, 0);
  EXPECT_NE(wrong.output.find("format specifications"), std::string::npos) << wrong.output;
  Polib(*python, po, "po[0].msgstr = '%d ЗОЛОТА'\npo[0].flags.append('fuzzy')\n");
  EXPECT_NE(test::ReadFile(po).find("#, c-format, fuzzy\n"), std::string::npos)
      << test::ReadFile(po);
  const Outcome right = Shell("msgfmt --check -o /dev/null " + Quote(po));
  EXPECT_EQ(right.status, 0) << right.output;
  ASSERT_EQ(Insert(po, "out"), "(no error)");
  EXPECT_EQ(
      observer.Channel("result:"),
      (std::vector<std::string>{"MENU.OFS: 0 of 2 entries translated (0%), 1 fuzzy, 1 untranslated",
                                "Text inserted to MENU.bin"}));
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
        "tr = {'NEW GAME': 'Новая игра', 'LOAD GAME': 'Загрузить', 'QUIT TO THE DESKTOP': 'Выйти "
        "на рабочий стол'}\n"
        "for e in po: e.msgstr = tr[e.msgid]\n");
  const std::string new_po =
      ExportPo({"NEW GAME", "LOAD A SAVED GAME", "QUIT TO THE DESKTOP", "OPTIONS"}, "v2");
  const std::string merged = dir / "v2/merged.po";
  const Outcome merge =
      Shell("msgmerge --quiet -o " + Quote(merged) + " " + Quote(old_po) + " " + Quote(new_po));
  ASSERT_EQ(merge.status, 0) << merge.output;
  ASSERT_EQ(Insert(merged, "out"), "(no error)");
  EXPECT_EQ(observer.Channel("result:"),
            (std::vector<std::string>{
                "MENU.OFS: 2 of 4 entries translated (50%), 1 fuzzy, 1 untranslated",
                "Text inserted to MENU.bin"}));
  // The same translation typed into the bracketed file, the changed entry left as its new source.
  const std::string typed =
      dir.Write("typed/MENU.txt",
                "[00000000]\r\n\xCD\xEE\xE2\xE0\xFF "
                "\xE8\xE3\xF0\xE0\r\n[########]\r\n[00000001]\r\nLOAD A SAVED GAME\r\n"
                "[########]\r\n[00000002]\r\n\xC2\xFB\xE9\xF2\xE8 \xED\xE0 "
                "\xF0\xE0\xE1\xEE\xF7\xE8\xE9 \xF1\xF2\xEE\xEB\r\n"
                "[########]\r\n[00000003]\r\nOPTIONS\r\n[########]\r\n");
  const std::string from_po = Table("out");
  // The source of v2 is game/MENU.OFS now: the typed twin inserts against it.
  ASSERT_EQ(Insert(typed, "typed-out"), "(no error)");
  EXPECT_EQ(from_po, Table("typed-out"));
}

// ---- The reader against msgfmt, on generated files --------------------------------

// A PO file of a few messages, from a seed: escapes plain and odd, flags,
// obsolete and previous-source lines, comments in odd places, strings cut
// over several lines or several to a line, header character sets, and now
// and then a plain syntax fault.
class PoGenerator {
 public:
  explicit PoGenerator(std::uint64_t seed) : random_(seed) {}

  std::string File() {
    std::string po = Header();
    const std::size_t messages = 1 + Below(6);
    for (std::size_t k = 0; k < messages; ++k) po += Message(k);
    if (OneIn(4)) po = WithCrLf(po);
    return po;
  }

 private:
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  bool OneIn(std::size_t n) { return Below(n) == 0; }
  template <std::size_t N>
  const char* Pick(const char* const (&choices)[N]) {
    return choices[Below(N)];
  }

  std::string Header() {
    static constexpr const char* kFields[] = {
        "\"Content-Type: text/plain; charset=UTF-8\\n\"\n",
        "\"content-type: text/plain; charset=utf-8\\n\"\n",
        "\"Project-Id-Version: MENU.OFS\\n\"\n",
        "\"Content-Type: text/plain; charset=KOI8-R\\n\"\n",
        "\"X-Note: was charset=KOI8-R\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n",
        "\"Content-Type: text/plain; charset=CHARSET\\n\"\n",
        "\"Content-Type: text/plain; charset=ASCII\\n\"\n",
    };
    if (OneIn(8)) return "";
    const char* fields = OneIn(2) ? kFields[0] : Pick(kFields);
    return std::string(OneIn(4) ? "#, fuzzy\n" : "") + "msgid \"\"\nmsgstr \"\"\n" + fields;
  }

  std::string Message(std::size_t k) {
    static constexpr const char* kComments[] = {"# translator\n", "#. extracted\n",
                                                "#: MENU.OFS:1\n", "\n", "#\n"};
    static constexpr const char* kFlags[] = {
        "",          "#, fuzzy\n",          "#, c-format\n",           "#, fuzzy, c-format\n",
        "#,fuzzy\n", "#, fuzzy c-format\n", "#, fuzzy\n#, c-format\n", "#, c-format\n#, fuzzy\n",
    };
    const bool obsolete = OneIn(5);
    const std::string mark = obsolete ? "#~ " : "";
    std::string out = "\n";
    for (std::size_t c = Below(3); c > 0; --c) out += Pick(kComments);
    out += Pick(kFlags);
    if (OneIn(4)) out += (obsolete ? "#~| " : "#| ") + std::string("msgid \"old\"\n");
    const std::string odd_comment = OneIn(30) ? Pick(kComments) : "";
    const std::string ids = obsolete ? "old-" : "0000000";
    if (OneIn(8)) {
      std::vector<std::string> id = Text();
      id.insert(id.begin(), std::to_string(k) + "|");
      out += String(mark, "msgid", id);  // a message without msgctxt
    } else {
      out += String(mark, "msgctxt", {ids + std::to_string(k)});
      if (odd_comment != "\n" && OneIn(2)) out += odd_comment;
      out += String(mark, "msgid", Text());
    }
    if (odd_comment != "\n") out += odd_comment;
    switch (Below(60)) {
      case 0:
        return out;  // no msgstr
      case 1:
        return out + mark + "msgstr \"unterminated\n";
      case 2:
        return out + mark + "msgtxt \"unknown keyword\"\n";
      case 3:
        return out + (obsolete ? "" : "#~ ") + "msgstr \"mixed\"\n";
      default:
        break;
    }
    return out + String(mark, "msgstr", OneIn(4) ? std::vector<std::string>() : Text());
  }

  // A string's contents as written between its quotes, in pieces that
  // are a character or an escape each.
  std::vector<std::string> Text() {
    static constexpr const char* kPlain[] = {"A", "b", " ", "Привет", "%d", "{x0A}",
                                             "1", "F", "x", "\t",     "»"};
    static constexpr const char* kEscapes[] = {"\\n",  "\\t",    "\\\"",      "\\\\",  "\\a",
                                               "\\b",  "\\f",    "\\v",       "\\r",   "\\101",
                                               "\\12", "\\7",    "\\377",     "\\x41", "\\xfF",
                                               "\\x7", "\\1234", "\\303\\251"};
    static constexpr const char* kOdd[] = {"\\x41B", "\\0", "\\?",     "\\'",    "\\q",
                                           "\\400",  "\\x", "\\u0041", "\\x100", "\\x00"};
    std::vector<std::string> pieces;
    for (std::size_t piece = Below(6); piece > 0; --piece) {
      pieces.push_back(OneIn(40) ? Pick(kOdd) : OneIn(3) ? Pick(kEscapes) : Pick(kPlain));
    }
    return pieces;
  }

  // `keyword "text"`, cut between pieces into strings on the keyword's
  // line, on lines of their own, or several to a line.
  std::string String(const std::string& mark, const std::string& keyword,
                     const std::vector<std::string>& text) {
    std::string out = mark + keyword + (OneIn(6) ? "\n" + mark : std::string(" ")) + "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i > 0 && OneIn(3)) out += OneIn(2) ? "\"\n" + mark + "\"" : std::string("\" \"");
      out += text[i];
    }
    return out + "\"\n";
  }

  static std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
  }

  std::mt19937_64 random_;
};

// What msgfmt put into a .mo file: each message's key (msgctxt, EOT,
// msgid) and its translation, the header left out.
std::optional<std::map<std::string, std::string>> ReadMo(const std::string& mo) {
  const auto u32 = [&](std::uint64_t at) -> std::optional<std::uint64_t> {
    if (at > mo.size() || mo.size() - at < 4) return std::nullopt;
    std::uint64_t value = 0;
    for (int b = 3; b >= 0; --b) value = value << 8 | static_cast<unsigned char>(mo[at + b]);
    return value;
  };
  const auto string_at = [&](std::uint64_t table, std::uint64_t i) -> std::optional<std::string> {
    const std::optional<std::uint64_t> length = u32(table + 8 * i);
    const std::optional<std::uint64_t> offset = u32(table + 8 * i + 4);
    if (!length || !offset || *offset > mo.size() || mo.size() - *offset < *length)
      return std::nullopt;
    return mo.substr(*offset, *length);
  };
  const std::optional<std::uint64_t> magic = u32(0), count = u32(8), ids = u32(12), strs = u32(16);
  if (magic != 0x950412DEu || !count || !ids || !strs) return std::nullopt;
  std::map<std::string, std::string> messages;
  for (std::uint64_t i = 0; i < *count; ++i) {
    const std::optional<std::string> key = string_at(*ids, i), translation = string_at(*strs, i);
    if (!key || !translation) return std::nullopt;
    if (!key->empty()) messages[*key] = *translation;
  }
  return messages;
}

// What ReadPo gives msgfmt to write: the translated messages that are not
// fuzzy.
std::map<std::string, std::string> AsMsgfmtWritesThem(const PoCatalog& catalog) {
  std::map<std::string, std::string> messages;
  for (const PoMessage& m : catalog.messages) {
    if (m.fuzzy || m.translation.empty()) continue;
    messages[m.context ? *m.context + '\x04' + m.id : m.id] = m.translation;
  }
  return messages;
}

// Where gettext reads a file other than its writer plainly meant, the
// reader refuses it; these are the only refusals of a file msgfmt takes.
bool IsDeliberateRefusal(const std::string& message) {
  static const std::regex reasons(
      "is a 0 byte, where gettext|gettext reads every hexadecimal digit|is past the byte values|"
      "the header declares charset=|the header's Content-Type declares");
  return std::regex_search(message, reasons);
}

TEST_F(PoToolsTest, TheReaderReadsWhatMsgfmtReadsOrRefusesTheFileAtALine) {
  NEED_TOOL(Have("msgfmt"), "msgfmt (gettext)");
  constexpr int kFiles = 400;
  std::vector<std::string> texts;
  for (int seed = 0; seed < kFiles; ++seed) {
    texts.push_back(PoGenerator(static_cast<std::uint64_t>(seed)).File());
    dir.Write("gen/" + std::to_string(seed) + ".po", texts.back());
  }
  const Outcome run =
      Shell("cd " + Quote(dir / "gen") + " && for n in $(seq 0 " + std::to_string(kFiles - 1) +
            "); do msgfmt -o $n.mo $n.po >/dev/null 2>&1 && echo $n; done");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<bool> accepted(kFiles, false);
  for (std::size_t start = 0, end = 0; start < run.output.size(); start = end + 1) {
    end = run.output.find('\n', start);
    accepted[std::stoul(run.output.substr(start, end - start))] = true;
  }
  int both_read = 0, both_refused = 0, refused_on_purpose = 0;
  for (int seed = 0; seed < kFiles; ++seed) {
    const std::string name = std::to_string(seed) + ".po";
    SCOPED_TRACE(name + ":\n" + texts[seed]);
    std::optional<PoCatalog> catalog;
    std::string refusal;
    try {
      catalog = ReadPo(texts[seed], name);
    } catch (const Error& error) {
      refusal = error.what();
    }
    if (!accepted[seed]) {
      EXPECT_FALSE(catalog) << "msgfmt refuses the file";
      EXPECT_TRUE(std::regex_search(refusal, std::regex("^" + name + ":[1-9][0-9]*: "))) << refusal;
      ++both_refused;
    } else if (!catalog) {
      EXPECT_TRUE(IsDeliberateRefusal(refusal))
          << "msgfmt reads the file; the reader says: " << refusal;
      EXPECT_TRUE(std::regex_search(refusal, std::regex("^" + name + ":[1-9][0-9]*: "))) << refusal;
      ++refused_on_purpose;
    } else {
      // msgfmt writes no file for a catalog without messages.
      const std::string mo_path = dir / ("gen/" + std::to_string(seed) + ".mo");
      const std::optional<std::map<std::string, std::string>> mo =
          fs::exists(mo_path) ? ReadMo(test::ReadFile(mo_path))
                              : std::map<std::string, std::string>();
      ASSERT_TRUE(mo);
      EXPECT_EQ(AsMsgfmtWritesThem(*catalog), *mo);
      ++both_read;
    }
  }
  // Every outcome is met often enough to mean something.
  EXPECT_GE(both_read, kFiles / 4);
  EXPECT_GE(both_refused, kFiles / 10);
  EXPECT_GE(refused_on_purpose, kFiles / 20);
}

}  // namespace
}  // namespace eitool
