# Fails when an include in the source tree or a link line of a library runs
# against the order of the layers:
#   platform <- effects <- engine <- model <- ui <- views <- app
# The views (arrange, mixer, editors, tools, script, remote, update) share one rank, so
# none of them may include or link another. The whole engine is known only to
# itself and to the app, which makes it: the model, ui and the views reach it
# through engine/EngineLink.h, so its device, callback and recording members
# stay out of their builds.
#
#   cmake -DSOURCE_DIR=<src> -DLINKS_FILE=<file> -P CheckLayers.cmake
# LINKS_FILE holds one "library=linked,linked,..." line per library.

set(layer_platform 0)
set(layer_effects 1)
set(layer_engine 2)
set(layer_model 3)
set(layer_ui 4)
foreach(view arrange mixer editors tools script remote update)
  set(layer_${view} 5)
endforeach()
set(layer_app 6)
set(app_only_headers "engine/AudioEngine.h")

# The library of each folder; the program itself stands above the app.
set(folder_orvan_appcore app)
set(folder_Orvan program)
set(layer_program 7)

set(faults "")

function(folder_of_library library out)
  if(DEFINED folder_${library})
    set(${out} "${folder_${library}}" PARENT_SCOPE)
  elseif(library MATCHES "^orvan_(.+)$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "No source folder at '${SOURCE_DIR}'.")
endif()

# Every folder of the source tree has a place in the order.
file(GLOB entries RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${SOURCE_DIR}/${entry}" AND NOT DEFINED layer_${entry})
    list(APPEND faults "src/${entry} has no place in the order of the layers")
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^([^/]+)/")
    continue() # the shared headers at the top, such as OrvanJuce.h
  endif()
  set(folder "${CMAKE_MATCH_1}")
  if(NOT DEFINED layer_${folder})
    continue() # reported above
  endif()

  file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    if(NOT line MATCHES "#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    set(included "${CMAKE_MATCH_1}")
    if(NOT included MATCHES "^([^/]+)/")
      continue() # a file of the same folder, the top of src/ or the system
    endif()
    set(target "${CMAKE_MATCH_1}")
    list(FIND app_only_headers "${included}" app_only)
    if(NOT app_only EQUAL -1 AND NOT layer_${folder} LESS layer_model AND layer_${folder} LESS layer_app)
      list(APPEND faults "${source} includes ${included}, which only the app may include")
      continue()
    endif()
    if(NOT DEFINED layer_${target} OR target STREQUAL folder)
      continue()
    endif()
    if(NOT layer_${target} LESS layer_${folder})
      list(APPEND faults "${source} includes ${included}")
    endif()
  endforeach()
endforeach()

# Link lines: only lower layers, and the layer right below is among them so
# that the chain is written out.
if(NOT EXISTS "${LINKS_FILE}")
  message(FATAL_ERROR "No link list at '${LINKS_FILE}'.")
endif()
file(STRINGS "${LINKS_FILE}" link_lines)
foreach(line IN LISTS link_lines)
  if(NOT line MATCHES "^([^=]+)=(.*)$")
    continue()
  endif()
  set(library "${CMAKE_MATCH_1}")
  string(REPLACE "," ";" linked "${CMAKE_MATCH_2}")
  folder_of_library("${library}" folder)
  if(folder STREQUAL "")
    continue() # not a library of the source tree's layers
  endif()
  if(NOT DEFINED layer_${folder})
    list(APPEND faults "${library} has no place in the order of the layers")
    continue()
  endif()

  set(below_found FALSE)
  foreach(other IN LISTS linked)
    folder_of_library("${other}" other_folder)
    if(other_folder STREQUAL "" OR NOT DEFINED layer_${other_folder})
      continue()
    endif()
    if(NOT layer_${other_folder} LESS layer_${folder})
      list(APPEND faults "${library} links ${other}")
    else()
      math(EXPR just_below "${layer_${folder}} - 1")
      if(layer_${other_folder} EQUAL just_below)
        set(below_found TRUE)
      endif()
    endif()
  endforeach()
  if(layer_${folder} GREATER 0 AND NOT below_found)
    list(APPEND faults "${library} does not link the layer right below it")
  endif()
endforeach()

if(faults)
  list(LENGTH faults count)
  foreach(fault IN LISTS faults)
    message(NOTICE "layer fault: ${fault}")
  endforeach()
  message(FATAL_ERROR "${count} include(s) or link(s) run against the order of the layers.")
endif()
