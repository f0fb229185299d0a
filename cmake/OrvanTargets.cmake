# Flags for the project's own code (not for JUCE).
add_library(orvan_flags INTERFACE)
target_compile_options(orvan_flags INTERFACE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
target_link_libraries(orvan_flags INTERFACE orvan_juce)

if(ORVAN_SANITIZER)
  target_compile_options(orvan_flags INTERFACE -fsanitize=${ORVAN_SANITIZER} -fno-omit-frame-pointer)
  target_link_options(orvan_flags INTERFACE -fsanitize=${ORVAN_SANITIZER})
endif()

# One static library per source folder, sources found by glob so that new files
# need no edit of the build files. A folder without sources yet still gets a
# library, so that the link lines never change.
function(orvan_add_subsystem name dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.h")
  list(FILTER srcs EXCLUDE REGEX "/Main\\.cpp$")
  set(stub "${CMAKE_CURRENT_BINARY_DIR}/${name}_stub.cpp")
  if(NOT EXISTS "${stub}")
    file(WRITE "${stub}" "// keeps an empty subsystem library linkable\n")
  endif()
  add_library(${name} STATIC ${srcs} "${stub}")
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC orvan_flags)
  target_precompile_headers(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src/OrvanJuce.h")
endfunction()
