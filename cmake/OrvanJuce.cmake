# JUCE is compiled once, into orvan_juce; the app, the tests and the benchmarks
# all link this one library. The module targets are linked PRIVATE so their
# sources are not compiled again in every consumer; their definitions and
# include folders are re-exported through generator expressions instead.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ORVAN_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
# XML from outside is read with expat rather than JUCE's own parser.
pkg_check_modules(ORVAN_EXPAT REQUIRED IMPORTED_TARGET expat)
# The media readers: libsndfile (WAV, AIFF, FLAC, Ogg) and libmpg123 (MP3, gapless).
pkg_check_modules(ORVAN_DECODERS REQUIRED IMPORTED_TARGET sndfile libmpg123)

add_library(orvan_juce STATIC)

target_link_libraries(orvan_juce
  PRIVATE
    juce::juce_core
    juce::juce_events
    juce::juce_data_structures
    juce::juce_graphics
    juce::juce_gui_basics
    juce::juce_gui_extra
    juce::juce_audio_basics
    juce::juce_audio_devices
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_dsp
    juce::juce_osc
    juce::juce_cryptography
    juce::juce_recommended_config_flags
  PUBLIC
    PkgConfig::ORVAN_CODECS
    juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    juce::pkgconfig_JUCE_CURL_LINUX_DEPS)

target_compile_definitions(orvan_juce
  PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_ALSA=1
    JUCE_JACK=1
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_WEB_BROWSER=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_APPLICATION_NAME_STRING="Orvan"
    JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

target_include_directories(orvan_juce
  INTERFACE $<TARGET_PROPERTY:orvan_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(orvan_juce
  INTERFACE $<TARGET_PROPERTY:orvan_juce,COMPILE_DEFINITIONS>)

# Warnings stay off for JUCE's own sources: GCC 12 reports false positives in them.
target_compile_options(orvan_juce PRIVATE -w)

# JACK lists the program under this client name (JUCE's default is its own).
# Set on the one JUCE source that opens the client, so nothing else rebuilds.
set_source_files_properties(
  "${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
  TARGET_DIRECTORY orvan_juce
  PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK_CLIENT_NAME=\"Orvan\"")
