# Installs the shell registration into a test prefix, validates the desktop entry and asks the
# desktop's MIME lookup for the types of a book and a download ticket there.
# Run as: cmake -DBUILD=<build dir> -DPREFIX=<test prefix> -P CheckShellRegistration.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component Unspecified
  RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "install into ${PREFIX} failed")
endif()
execute_process(COMMAND desktop-file-validate ${PREFIX}/share/applications/lectoria.desktop
  RESULT_VARIABLE valid OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT valid EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${said}")
endif()
if(NOT EXISTS ${PREFIX}/share/mime/mime.cache OR NOT EXISTS ${PREFIX}/share/icons/hicolor/128x128/apps/lectoria.png)
  message(FATAL_ERROR "the MIME database or the icon is missing after install")
endif()
file(WRITE ${PREFIX}/probe/Book.kvf "x")
file(WRITE ${PREFIX}/probe/order.dlkbt "x")
foreach(pair "Book.kvf=application/x-kvf" "order.dlkbt=application/x-dlkbt")
  string(REPLACE "=" ";" parts ${pair})
  list(GET parts 0 name)
  list(GET parts 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${PREFIX}/share XDG_DATA_HOME=${PREFIX}/home
    XDG_CURRENT_DESKTOP= DE= xdg-mime query filetype ${PREFIX}/probe/${name}
    OUTPUT_VARIABLE type OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE queried)
  if(NOT type STREQUAL expected)
    message(FATAL_ERROR "xdg-mime query filetype ${name}: '${type}' (${queried}), expected ${expected}")
  endif()
endforeach()
