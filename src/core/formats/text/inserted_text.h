#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/formats/inserted_data.h"
#include "core/formats/text/edited_text.h"

// An edited text as a text table's insertion hands it over for measuring.
namespace eitool {

/// The table `table_name` with its source's exported texts and the edited
/// text at `text_path` as read into `entries`.
InsertedText TextAsInserted(std::string table_name, std::string text_path,
                            std::optional<std::vector<std::string>> source_texts,
                            std::vector<EditedEntry> entries);

}  // namespace eitool
