# Writes the header that carries the preview page's stylesheet and script
# into the program, as raw string literals.
# Usage: cmake -DCSS=page.css -DJS=page.js -DOUTPUT=page_parts.h -P embed_page_parts.cmake
set(delimiter "eitool_page")

function(raw_literal name file out)
  file(READ "${file}" text)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${file} holds \")${delimiter}\"\", which would end its string early")
  endif()
  # A script's text never closes its own element early.
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "</s" closes)
  if(NOT closes EQUAL -1)
    message(FATAL_ERROR "${file} holds \"</s\", which could close the page's element early")
  endif()
  set(${out} "inline constexpr std::string_view ${name} = R\"${delimiter}(${text})${delimiter}\";\n" PARENT_SCOPE)
endfunction()

raw_literal(kPageCss "${CSS}" css)
raw_literal(kPageJs "${JS}" js)
set(header "// Written by embed_page_parts.cmake from page.css and page.js: edit those.
#pragma once

#include <string_view>

namespace eitool::page_parts {

${css}
${js}
}  // namespace eitool::page_parts
")
file(WRITE "${OUTPUT}" "${header}")
