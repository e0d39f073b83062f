# The warnings of the project's own targets (library, tool, tests, fuzz targets,
# benchmarks). A parent project that adds this tree keeps its own flags: these
# go onto each target of the tree alone, never onto a directory.
set(TARNTOOLS_WARNINGS
    -Wall -Wextra -Wshadow -Wpedantic -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
    -Wsuggest-override -Wcast-qual -Wformat=2 -Wnull-dereference)
# g++ (and mingw-w64's g++) alone knows these.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TARNTOOLS_WARNINGS -Wduplicated-cond -Wlogical-op -Wuseless-cast)
endif()

function(tarntools_warnings target)
  target_compile_options(${target} PRIVATE ${TARNTOOLS_WARNINGS})
  if(TARNTOOLS_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
