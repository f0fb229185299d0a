# Runs CheckLayers.cmake on two small trees written here: one that keeps the
# order (it must pass) and one with a fault of every kind (each must be named).
#   cmake -DWORK_DIR=<scratch folder> -P CheckLayersSelfTest.cmake

set(check "${CMAKE_CURRENT_LIST_DIR}/CheckLayers.cmake")
file(REMOVE_RECURSE "${WORK_DIR}")

function(write_tree root)
  # Arguments: pairs of "path" "include" (an empty include writes a bare file).
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} path)
    list(GET args ${j} included)
    file(WRITE "${root}/${path}" "#pragma once\n\n#include ${included}\n")
  endforeach()
endfunction()

function(run_check root links out_result out_text)
  file(WRITE "${root}/links.txt" "${links}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${root}/src -DLINKS_FILE=${root}/links.txt -P "${check}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_result} "${result}" PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

set(good_links "orvan_platform=orvan_flags
orvan_effects=orvan_flags,orvan_platform
orvan_engine=orvan_flags,orvan_effects
orvan_model=orvan_flags,orvan_engine
orvan_ui=orvan_flags,orvan_model
orvan_arrange=orvan_flags,orvan_ui
orvan_appcore=orvan_flags,orvan_arrange,orvan_mixer,orvan_ui
Orvan=orvan_appcore
")

write_tree("${WORK_DIR}/good"
  "src/OrvanJuce.h" "<juce_core/juce_core.h>"
  "src/platform/P.h" "\"OrvanJuce.h\""
  "src/engine/E.h" "\"platform/P.h\""
  "src/engine/E.cpp" "\"E.h\""
  "src/model/M.cpp" "\"engine/E.h\""
  "src/ui/U.h" "\"model/M.h\""
  "src/arrange/deep/A.cpp" "\"ui/U.h\""
  "src/app/App.cpp" "\"arrange/A.h\""
  "src/app/MakesTheEngine.cpp" "\"engine/AudioEngine.h\""
  "src/engine/AudioEngine.cpp" "\"engine/AudioEngine.h\"")
run_check("${WORK_DIR}/good" "${good_links}" result text)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "A tree in order was refused:\n${text}")
endif()

write_tree("${WORK_DIR}/bad"
  "src/engine/Bad.cpp" "\"model/Session.h\""
  "src/effects/Bad.h" "<engine/AudioEngine.h>"
  "src/ui/Bad.h" "\"arrange/View.h\""
  "src/ui/Worse.h" "\"app/Shell.h\""
  "src/arrange/Bad.cpp" "\"mixer/Strip.h\""
  "src/mixer/Bad.cpp" "\"app/Shell.h\""
  "src/editors/Bad.cpp" "\"mixer/Strip.h\""
  "src/stray/Loose.cpp" "\"model/Session.h\""
  "src/model/Takes.h" "\"engine/AudioEngine.h\""
  "src/ui/Transport.h" "\"engine/AudioEngine.h\""
  "src/tools/Preview.cpp" "<engine/AudioEngine.h>"
  "src/editors/Roll.cpp" "\"engine/AudioEngine.h\"")
set(bad_links "orvan_engine=orvan_model,orvan_effects
orvan_mixer=orvan_ui,orvan_arrange
orvan_model=orvan_effects
orvan_stray=orvan_model
")
run_check("${WORK_DIR}/bad" "${bad_links}" result text)
if(result EQUAL 0)
  message(FATAL_ERROR "A tree with faults passed:\n${text}")
endif()
foreach(expected
    "engine/Bad.cpp includes model/Session.h"
    "effects/Bad.h includes engine/AudioEngine.h"
    "ui/Bad.h includes arrange/View.h"
    "ui/Worse.h includes app/Shell.h"
    "arrange/Bad.cpp includes mixer/Strip.h"
    "mixer/Bad.cpp includes app/Shell.h"
    "editors/Bad.cpp includes mixer/Strip.h"
    "model/Takes.h includes engine/AudioEngine.h, which only the app may include"
    "ui/Transport.h includes engine/AudioEngine.h, which only the app may include"
    "tools/Preview.cpp includes engine/AudioEngine.h, which only the app may include"
    "editors/Roll.cpp includes engine/AudioEngine.h, which only the app may include"
    "src/stray has no place in the order of the layers"
    "orvan_engine links orvan_model"
    "orvan_mixer links orvan_arrange"
    "orvan_model does not link the layer right below it"
    "orvan_stray has no place in the order of the layers")
  string(FIND "${text}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The check did not name \"${expected}\":\n${text}")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
