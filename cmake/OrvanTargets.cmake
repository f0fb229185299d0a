# Flags for the project's own code (not for JUCE).
add_library(orvan_flags INTERFACE)
target_compile_options(orvan_flags INTERFACE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
target_link_libraries(orvan_flags INTERFACE orvan_juce)

# The test build keeps the project's own code free of warnings; the sanitizer,
# fuzzing and release builds do not, since their compilers and optimisers warn
# about the framework's headers in ways the project cannot mend.
option(ORVAN_WERROR "Treat warnings in the project's own code as errors" OFF)
if(ORVAN_WERROR)
  target_compile_options(orvan_flags INTERFACE -Werror)
endif()

# Fuzzing instruments JUCE too: most of what the readers run (the MIDI file
# parser, ValueTree, String) is JUCE's code. UB in the project's code stops
# the run; in JUCE's it is only reported.
if(ORVAN_FUZZ)
  target_compile_options(orvan_juce PRIVATE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_compile_options(orvan_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(orvan_flags INTERFACE -fsanitize=address,undefined)
endif()

if(ORVAN_SANITIZER)
  target_compile_options(orvan_flags INTERFACE -fsanitize=${ORVAN_SANITIZER} -fno-omit-frame-pointer)
  target_link_options(orvan_flags INTERFACE -fsanitize=${ORVAN_SANITIZER})
endif()

# JUCE loads Xlib with dlopen and unloads it at shut-down: what Xlib holds for
# the display then looks leaked, in a module the leak report cannot name, in
# every test that opened a window or a menu. Linked, Xlib stays to the end.
if(ORVAN_SANITIZER MATCHES "address")
  target_link_options(orvan_flags INTERFACE "LINKER:--push-state,--no-as-needed,-lX11,--pop-state")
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
  orvan_use_pch(${name})
endfunction()

# One precompiled header of the JUCE includes for all libraries and one for all
# executables (they differ in -fPIC/-fPIE, which a PCH must match): a Debug PCH
# is close to half a gigabyte, so each target making its own would fill the disk.
# The first target of each kind makes it; the later ones reuse it.
function(orvan_use_pch target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "EXECUTABLE")
    set(slot ORVAN_PCH_OWNER_EXE)
  else()
    set(slot ORVAN_PCH_OWNER_LIB)
  endif()
  get_property(owner GLOBAL PROPERTY ${slot})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/src/OrvanJuce.h")
    set_property(GLOBAL PROPERTY ${slot} ${target})
  endif()
endfunction()

# The program's embedded files, as the framework's juce_add_binary_data makes
# them, but generated again only when one of the files or their list changed:
# the framework's function rewrites its list at every configure and does not
# look at the files themselves, so each configure (every ./run.sh) rebuilt the
# resources and relinked the program, and an edited resource did not.
function(orvan_add_binary_data target)
  cmake_parse_arguments(ARG "" "NAMESPACE;HEADER_NAME" "SOURCES" ${ARGN})
  add_library(${target} STATIC)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode")
  file(MAKE_DIRECTORY "${folder}")
  set(outputs)
  set(listed "")
  set(index 0)
  foreach(source IN LISTS ARG_SOURCES)
    math(EXPR index "${index} + 1")
    list(APPEND outputs "${folder}/BinaryData${index}.cpp")
    string(APPEND listed "${source}\n")
  endforeach()
  list(APPEND outputs "${folder}/${ARG_HEADER_NAME}")
  set(list_file "${folder}/input_file_list")
  # Written only when its text changes, so its time stamp says when it did.
  file(CONFIGURE OUTPUT "${list_file}" CONTENT "${listed}" @ONLY)
  add_custom_command(OUTPUT ${outputs}
    COMMAND juce::juceaide binarydata "${ARG_NAMESPACE}" "${ARG_HEADER_NAME}" "${folder}" "${list_file}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_LIST_DIR}"
    DEPENDS "${list_file}" ${ARG_SOURCES}
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} INTERFACE "${folder}")
  target_compile_features(${target} PRIVATE cxx_std_17)
endfunction()
