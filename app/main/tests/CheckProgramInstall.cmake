# Installs the program into a temporary prefix and checks it as the desktop would find it: the
# desktop entry is valid and starts the installed program, and with a data folder of its own the
# desktop's MIME lookup gives a book and a download ticket their types with the program as default.
# Run as: cmake -DBUILD=<build dir> -DPREFIX=<temporary prefix> -P CheckProgramInstall.cmake
# Without the desktop's tools it prints "SKIPPED:" and checks nothing.
foreach(tool desktop-file-validate xdg-mime update-mime-database update-desktop-database)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message("SKIPPED: ${tool} is not installed")
    return()
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install into ${PREFIX} failed")
endif()

set(entry ${PREFIX}/share/applications/lectoria.desktop)
execute_process(COMMAND ${found_desktop-file-validate} ${entry}
  RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${said}")
endif()

# The entry's command is the program installed beside it.
file(STRINGS ${entry} exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
if(NOT IS_ABSOLUTE ${program})
  set(program ${PREFIX}/bin/${program})
endif()
if(NOT EXISTS ${program} OR IS_DIRECTORY ${program})
  message(FATAL_ERROR "the desktop entry starts '${exec}', which is not installed at ${program}")
endif()
execute_process(COMMAND test -x ${program} RESULT_VARIABLE executable)
if(NOT executable EQUAL 0)
  message(FATAL_ERROR "${program} is not executable")
endif()

set(home ${PREFIX}/test-home)
file(MAKE_DIRECTORY ${home}/data ${home}/config)
file(WRITE ${home}/Book.kvf "x")
file(WRITE ${home}/order.dlkbt "x")
set(desktop ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${PREFIX}/share XDG_DATA_HOME=${home}/data
  XDG_CONFIG_HOME=${home}/config XDG_CONFIG_DIRS=${home}/config XDG_CURRENT_DESKTOP= DE= HOME=${home})
foreach(pair "Book.kvf=application/x-kvf" "order.dlkbt=application/x-dlkbt")
  string(REPLACE "=" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 expected)
  execute_process(COMMAND ${desktop} ${found_xdg-mime} query filetype ${home}/${name}
    OUTPUT_VARIABLE type OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE error)
  if(NOT type STREQUAL expected)
    message(FATAL_ERROR "xdg-mime query filetype ${name}: '${type}' ${error}, expected ${expected}")
  endif()
  execute_process(COMMAND ${desktop} ${found_xdg-mime} query default ${type}
    OUTPUT_VARIABLE default OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_VARIABLE error)
  if(NOT default STREQUAL "lectoria.desktop")
    message(FATAL_ERROR "xdg-mime query default ${type}: '${default}' ${error}, expected lectoria.desktop")
  endif()
endforeach()
