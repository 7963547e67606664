# Installs the build into a staging directory as the Debian package lays it
# out (prefix /usr) and runs the installed program from there: --version,
# and a snapshot that must equal the one the build tree's program writes.
#   cmake -DBUILD_DIR=... -DSTAGE=... -DDATA=... -DVERSION=... -DBUILT_PROGRAM=...
#         -DMAN_PAGES=ON|OFF -P InstallTest.cmake

file(REMOVE_RECURSE ${STAGE})
set(ENV{DESTDIR} ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT (status EQUAL 0))
  message(FATAL_ERROR "cmake --install failed: ${output}")
endif()

set(installed
  usr/bin/ondalume
  usr/bin/ondalume-demo-data
  usr/share/applications/ondalume.desktop
  usr/share/icons/hicolor/scalable/apps/ondalume.svg)
if(MAN_PAGES)
  list(APPEND installed usr/share/man/man1/ondalume.1 usr/share/man/man1/ondalume-demo-data.1)
endif()
foreach(file ${installed})
  if(NOT (EXISTS ${STAGE}/${file}))
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

set(program ${STAGE}/usr/bin/ondalume)
execute_process(COMMAND ${program} --version RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT (status EQUAL 0))
  message(FATAL_ERROR "ondalume --version failed (${status}): ${output}")
endif()
string(FIND "${output}" "ondalume ${VERSION}\nVTK " at)
if(NOT (at EQUAL 0))
  message(FATAL_ERROR "ondalume --version says: ${output}")
endif()

if(MAN_PAGES)
  file(READ ${STAGE}/usr/share/man/man1/ondalume.1 page)
  string(FIND "${page}" "snapshot" at)
  if(NOT (NOT at EQUAL -1))
    message(FATAL_ERROR "the manual page does not describe the commands")
  endif()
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
  if(NOT (status EQUAL 0))
    message(FATAL_ERROR "${which} ondalume snapshot failed (${status}): ${output}")
  endif()
endforeach()
file(READ ${work}/installed.png header LIMIT 8 HEX)
if(NOT (header STREQUAL 89504e470d0a1a0a))
  message(FATAL_ERROR "the installed program's snapshot is not a PNG file")
endif()
file(SHA256 ${work}/installed.png installedPicture)
file(SHA256 ${work}/built.png builtPicture)
if(NOT (installedPicture STREQUAL builtPicture))
  message(FATAL_ERROR "the installed program's snapshot differs from the built program's")
endif()
message(STATUS "installed into ${STAGE}: ${installed}; the same snapshot from both programs")
