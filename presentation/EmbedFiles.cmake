# Files of the source tree built into the library as bytes, so that the
# program needs nothing beside it at run time.
#
# Included, it gives embed_files(); run with cmake -P (by the build, through
# the custom command embed_files() adds), it writes one file's C++ source.
#
# embed_files(TARGET NAMESPACE HEADER [JOIN_LINES] FILES file...)
#   Each file becomes `extern const std::string_view NAMESPACE::name` in the
#   generated header HEADER (included as "HEADER"), name being the file's
#   name with every other character than a letter or digit made '_':
#   page.html gives page_html. The C++ is made again when the file changes.
#   JOIN_LINES keeps the first line and its line end as they are, and drops
#   every later line end with the spaces that indent the next line: XML
#   written one element to a line comes out as one line under its
#   declaration.

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DINPUT=... -DOUTPUT=... -DHEADER=... -DNAMESPACE=... -DSYMBOL=...
  #       -DJOIN_LINES=ON|OFF -P EmbedFiles.cmake
  file(READ "${INPUT}" hex HEX)
  if(hex STREQUAL "")
    message(FATAL_ERROR "${INPUT} is empty")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  if(JOIN_LINES)
    string(FIND "${bytes}" "0x0a," firstEnd)
    if(firstEnd GREATER_EQUAL 0)
      math(EXPR split "${firstEnd} + 5")
      string(SUBSTRING "${bytes}" 0 ${split} head)
      string(SUBSTRING "${bytes}" ${split} -1 tail)
      string(REGEX REPLACE "0x0a,(0x20,)*" "" tail "${tail}")
      set(bytes "${head}${tail}")
    endif()
  endif()
  # Sixteen bytes to a line.
  string(REPEAT "0x[0-9a-f][0-9a-f]," 16 line)
  string(REGEX REPLACE "(${line})" "\\1\n" bytes "${bytes}")
  string(REGEX REPLACE "\n$" "" bytes "${bytes}")
  file(WRITE "${OUTPUT}.new"
    "// Made by EmbedFiles.cmake from ${INPUT}; changes go there.\n"
    "#include \"${HEADER}\"\n\n"
    "namespace {\nconst char bytes[] = {\n${bytes}\n};\n}\n\n"
    "const std::string_view ${NAMESPACE}::${SYMBOL}(bytes, sizeof bytes);\n")
  file(RENAME "${OUTPUT}.new" "${OUTPUT}")
  return()
endif()

set(EMBED_FILES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

function(embed_files target namespace header)
  cmake_parse_arguments(E "JOIN_LINES" "" "FILES" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  set(declarations "")
  foreach(file ${E_FILES})
    get_filename_component(input ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    string(MAKE_C_IDENTIFIER ${name} symbol)
    set(output ${dir}/${namespace}_${symbol}.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DHEADER=${header} -DNAMESPACE=${namespace}
              -DSYMBOL=${symbol} -DJOIN_LINES=${E_JOIN_LINES} -P ${EMBED_FILES_SCRIPT}
      DEPENDS ${input} ${EMBED_FILES_SCRIPT}
      COMMENT "Embedding ${file}"
      VERBATIM)
    target_sources(${target} PRIVATE ${output})
    string(APPEND declarations "extern const std::string_view ${symbol};\n")
  endforeach()
  # Written again only when the list changes, so that nothing is rebuilt
  # for a new run of cmake alone.
  file(WRITE ${dir}/${header}.new
    "// Made by EmbedFiles.cmake; the files are listed in CMakeLists.txt.\n#pragma once\n\n"
    "#include <string_view>\n\nnamespace ${namespace} {\n${declarations}}\n")
  configure_file(${dir}/${header}.new ${dir}/${header} COPYONLY)
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
