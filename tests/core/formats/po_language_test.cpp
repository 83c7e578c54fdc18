/*
 * Checks which language codes are accepted for a PO file, which one applies when none is given,
 * and that the code reaches the written header.
 */
#include "core/formats/po_language.h"

#include <gtest/gtest.h>

#include <string>

#include "core/formats/text/po_writer.h"

namespace eitool {
namespace {

TEST(PoLanguage, RussianUnlessAnotherIsGiven) { EXPECT_EQ(PoLanguage().Code(), "ru"); }

// A code is two or three lower-case letters, then optionally _ with two capitals or three digits,
// then optionally @ with a modifier. The modifier's length is limited: valencia passes, but latin
// four times over does not.
TEST(PoLanguage, LanguageCodesAreTakenAndAnythingElseRefused) {
  for (const char* code : {"ru", "uk", "be", "bg", "sr", "mk", "fil", "pt_BR", "es_419", "sr@latin",
                           "ca_ES@valencia", "sr_RS@latin"}) {
    const std::optional<PoLanguage> language = PoLanguage::Parse(code);
    ASSERT_TRUE(language) << code;
    EXPECT_EQ(language->Code(), code);
  }
  for (const char* code : {"",           "r",
                           "russ",       "RU",
                           "Ru",         "ru_br",
                           "ru_B",       "ru_BRA",
                           "ru_12",      "ru@",
                           "@latin",     "ru_",
                           "_RU",        "ru-RU",
                           "ru RU",      " ru",
                           "ru\n",       "ru\"",
                           "sr@lat in",  "ru_RU_RU",
                           "sr@latin@x", "sr_RS@latinlatinlatinlatin"}) {
    EXPECT_FALSE(PoLanguage::Parse(code)) << '"' << code << '"';
  }
}

TEST(PoLanguage, TheHeaderNamesIt) {
  std::string header;
  AppendPoHeader(header, "MENU.OFS", "eitool", PoLanguage::Parse("uk")->Code());
  // In the file the line break inside the quotes is a backslash and an n, and a real one follows
  // the closing quote.
  EXPECT_NE(header.find("\"Language: uk\\n\"\n"), std::string::npos) << header;
  EXPECT_EQ(header.find("Language: ru"), std::string::npos) << header;
}

}  // namespace
}  // namespace eitool
