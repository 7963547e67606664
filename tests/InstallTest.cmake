# Installs the build into a staging directory as the Debian package lays it
# out (prefix /usr) and runs the installed program from there: --version,
# and a snapshot that must equal the one the build tree's program writes.
#   cmake -DBUILD_DIR=... -DSTAGE=... -DDATA=... -DVERSION=... -DBUILT_PROGRAM=...
#         -DMAN_PAGES=ON|OFF -P InstallTest.cmake

function(check condition message)
  if(NOT ${condition})
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("status EQUAL 0" "cmake --install failed: ${output}")

set(installed
  usr/bin/ondalume
  usr/bin/ondalume-demo-data
  usr/share/applications/ondalume.desktop
  usr/share/icons/hicolor/scalable/apps/ondalume.svg)
if(MAN_PAGES)
  list(APPEND installed usr/share/man/man1/ondalume.1 usr/share/man/man1/ondalume-demo-data.1)
endif()
foreach(file ${installed})
  check("EXISTS ${STAGE}/${file}" "not installed: ${file}")
endforeach()

set(program ${STAGE}/usr/bin/ondalume)
execute_process(COMMAND ${program} --version RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("status EQUAL 0" "ondalume --version failed (${status}): ${output}")
string(FIND "${output}" "ondalume ${VERSION}\nVTK " at)
check("at EQUAL 0" "ondalume --version says: ${output}")

if(MAN_PAGES)
  file(READ ${STAGE}/usr/share/man/man1/ondalume.1 page)
  string(FIND "${page}" "snapshot" at)
  check("NOT at EQUAL -1" "the manual page does not describe the commands")
endif()

# The same picture from the installed program as from the built one.
set(work ${STAGE}/snapshots)
file(MAKE_DIRECTORY ${work})
foreach(which installed built)
  if(which STREQUAL installed)
    set(run ${program})
  else()
    set(run ${BUILT_PROGRAM})
  endif()
  execute_process(COMMAND ${run} snapshot --data ${DATA} ${work}/${which}.png
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  check("status EQUAL 0" "${which} ondalume snapshot failed (${status}): ${output}")
endforeach()
file(READ ${work}/installed.png header LIMIT 8 HEX)
check("header STREQUAL 89504e470d0a1a0a" "the installed program's snapshot is not a PNG file")
file(SHA256 ${work}/installed.png installed)
file(SHA256 ${work}/built.png built)
check("installed STREQUAL built" "the installed program's snapshot differs from the built program's")
message(STATUS "installed into ${STAGE}: ${installed}")
