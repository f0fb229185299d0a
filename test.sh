#!/usr/bin/env bash
# Installs what is missing, builds the tests and runs every one through ctest.
# GUI tests need a display: the runs go under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh

export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
# ORVAN_JOBS limits the parallel build and test jobs; every core by default.
JOBS="${ORVAN_JOBS:-$(nproc)}"
XVFB=(xvfb-run -a -s "-screen 0 1280x800x24")

# Tests whose faults show only under a sanitizer run in builds of their own
# (the project's code instrumented, JUCE not). They go first so that the main
# run's summary is the last thing printed.
run_sanitized() {
  local sanitizer="$1" target="$2" filter="$3"
  local dir="build/sanitize-$sanitizer"
  cmake --preset "sanitize-$sanitizer" >/dev/null
  cmake --build "$dir" --parallel "$JOBS" --target $target
  (cd "$dir" && "${XVFB[@]}" ctest --output-on-failure --timeout 900 -R "$filter")
}

if [ -z "${ORVAN_SKIP_SANITIZERS:-}" ]; then
  # The framework is not instrumented: what it synchronises itself is suppressed.
  export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp ${TSAN_OPTIONS:-}"
  run_sanitized thread "test_effects test_ui test_arrange" \
    'TunerProcessor\.RingIsReadWhileTheAudioThreadWritesIt|PaintWorkers\.|WorkerRenderer\.|TimelineRowCache\.RowsDrawnOnTheWorkers'
  run_sanitized address test_model 'SessionLifetime\.|ImportMidiFile\.'
  run_sanitized address test_update 'UpdaterCheck\.UpdaterDeletedDuringACheck|UpdaterInstall\.DeletedDuringADownload'
  run_sanitized address test_engine 'MediaHostileFiles\.|MediaCacheDecode\.Cut'
  run_sanitized address test_remote 'OscDatagram\.|OscReception\.'
  # Views, windows and menus that outlive what they were opened for.
  run_sanitized address "test_ui test_arrange test_mixer test_app test_script" \
    'ViewLifetime\.|WindowLifetime\.|NavigationCommands\.AMarkerNamedAfterItsTabClosed|ScriptFunctions\.EditsAfterAnActionThatClosedTheTab|ScriptLimits\.|ScriptEngineCalls\.|ScriptErrors\.|OutputSideFixture\.MenuOutlivesItsBuilder|MarkerLanes\.AnAnswerAfterTheCanvasOrTheChangeIsGone|MenuFixture\.InsertBelowSelectsTheNewTrackAfterTheHeadersAreRebuilt|FxChainFixture\.TheEditorOutlivesNoProcessor|MainComponentFx\.OneChainWindowPerTrackAndMasterGoneWithTheProject|MainComponent\.TabSwitchParksTheViewAndClosesTreeWindows'
fi

# The readers of outside data (projects, templates, effect states, MIDI,
# media and OSC datagrams) each get a share of one minute of fuzzing (scripts/fuzz.sh).
if [ -z "${ORVAN_SKIP_FUZZ:-}" ]; then
  JOBS="$JOBS" ./scripts/fuzz.sh 60
fi

cmake --preset test "$@"
cmake --build build/test --parallel "$JOBS"

# A JACK server killed outright (a crash, a stopped test run) leaves its shared
# memory behind, and with it no later test server comes up, so the end-to-end
# tests would skip. The leftovers go while no server runs on the machine
# (a dead server whose parent has not reaped it yet runs nothing).
if ! pgrep -x -r R,S,D,T jackd >/dev/null 2>&1; then
  rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-* /dev/shm/jack_* 2>/dev/null || true
fi

# Tests that check which control has the keyboard focus need the display's
# input focus, which windows of tests running side by side on the same display
# take from each other: they run on their own display, one after another.
FOCUS_TESTS='Questions\.TheFirstTextFieldTakesTheFocus|MainWindows\.TheActionListSearchTakesTheFocusAsItOpens|MainComponentFx\.ItemPropertiesBlockNothingAndEscapeClosesThemFromAnyControl'
cd build/test
"${XVFB[@]}" ctest --output-on-failure --parallel "$JOBS" --timeout 900 -E "$FOCUS_TESTS"
"${XVFB[@]}" ctest --output-on-failure --timeout 900 -R "$FOCUS_TESTS"
