# Takes code out of the README, so that the tests and the example hosts use it as it stands.
#
# The C++ block that shows a picture, written to a header of its own. From a shell:
#
#   cmake -DREADME=README.md -DHEADER=readme_snippet.h -P cmake/ReadmeSnippet.cmake
function(zenthra_write_readme_snippet readme header)
  file(READ ${readme} text)
  string(REGEX MATCH "```cpp\n([^`]*bool Show\\([^`]*)```" block "${text}")
  if(NOT CMAKE_MATCH_1)
    message(FATAL_ERROR "${readme} has no C++ block with Show")
  endif()
  file(WRITE ${header} "${CMAKE_MATCH_1}")
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  zenthra_write_readme_snippet(${README} ${HEADER})
endif()
