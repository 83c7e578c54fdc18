#pragma once

#include <string>
#include <string_view>

// Writing a text table as a gettext PO file: one message per entry, the
// entry's id as its context, the source text as its msgid and an empty
// msgstr for the translator. What gettext's own tools write: a header in
// UTF-8, strings past 79 columns wrapped after blanks.
namespace eitool {

/// Appends the PO header of the table `table_name`, written by `generator`
/// ("eitool 1.2.0"), in `language` ("ru"). It passes `msgfmt --check`; the
/// translator's editor fills in the revision date, translator and team.
void AppendPoHeader(std::string& out, std::string_view table_name, std::string_view generator,
                    std::string_view language = "ru");

/// Appends the message of entry `number` (its id `id`, "0000000C") whose
/// source text is `text_bytes` (Windows-1251), with an empty msgstr; flagged
/// c-format when the text is a printf format (IsPrintfFormat).
void AppendPoMessage(std::string& out, std::string_view table_name, std::size_t number,
                     std::string_view id, std::string_view text_bytes);

/// Appends `keyword "text"`: `text` (UTF-8) escaped as a PO string, split
/// over several lines after blanks when the line would pass 79 columns.
void AppendPoString(std::string& out, std::string_view keyword, std::string_view text);

}  // namespace eitool
