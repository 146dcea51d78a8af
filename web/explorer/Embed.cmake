# The explorer page's script, style sheet and page template, embedded into a target as the
# generated header <kestrin/ExplorerAssets.h>. The script's modules are joined in dependency
# order into one function scope: their import lines and export keywords are dropped.
set(KESTRIN_EXPLORER_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KESTRIN_EXPLORER_MODULES
  decode.js tree.js format.js labels.js raster.js draw.js canvas.js svg.js pick.js view.js model.js app.js
  main.js)

function(kestrin_embed_explorer target)
  set(out_dir ${CMAKE_BINARY_DIR}/generated/explorer)
  set(header ${out_dir}/kestrin/ExplorerAssets.h)
  set(inputs ${KESTRIN_EXPLORER_DIR}/page.html ${KESTRIN_EXPLORER_DIR}/style.css
             ${KESTRIN_EXPLORER_DIR}/Embed.cmake)
  foreach(m ${KESTRIN_EXPLORER_MODULES})
    list(APPEND inputs ${KESTRIN_EXPLORER_DIR}/src/${m})
  endforeach()
  string(REPLACE ";" "," modules "${KESTRIN_EXPLORER_MODULES}")
  add_custom_command(OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -DDIR=${KESTRIN_EXPLORER_DIR} -DMODULES=${modules} -DOUT=${header}
            -P ${KESTRIN_EXPLORER_DIR}/Embed.cmake
    DEPENDS ${inputs}
    COMMENT "Embedding the explorer page")
  target_sources(${target} PRIVATE ${header})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  string(REPLACE "," ";" modules "${MODULES}")
  set(script "(function () {\n'use strict';\n")
  foreach(m ${modules})
    file(READ ${DIR}/src/${m} source)
    set(source "\n${source}")
    string(REGEX REPLACE "\nimport [^\n]*" "\n" source "${source}")
    string(REGEX REPLACE "\nexport (function|const|let|class) " "\n\\1 " source "${source}")
    string(APPEND script "${source}")
  endforeach()
  string(APPEND script "})();\n")
  file(READ ${DIR}/style.css style)
  file(READ ${DIR}/page.html page)
  set(text "// Generated from web/explorer by Embed.cmake; do not edit.\n#pragma once\n#include <string_view>\nnamespace kst {\n")
  string(APPEND text "inline constexpr std::string_view explorerScript = R\"kjs(${script})kjs\";\n")
  string(APPEND text "inline constexpr std::string_view explorerStyle = R\"kjs(${style})kjs\";\n")
  string(APPEND text "inline constexpr std::string_view explorerPage = R\"kjs(${page})kjs\";\n")
  string(APPEND text "} // namespace kst\n")
  file(WRITE ${OUT}.tmp "${text}")
  file(RENAME ${OUT}.tmp ${OUT})
endif()
