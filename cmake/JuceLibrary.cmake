# The JUCE modules, compiled once per configuration into one static library. Every product,
# test and benchmark links it; its include paths and definitions travel with it so that the
# framework's plug-in wrappers compile against the same configuration. Plug-in hosting is not in
# it: the shipped plug-ins carry none (see qf_plugin_hosting in tests/).
add_library(qf_juce STATIC)
target_link_libraries(qf_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        juce::juce_recommended_config_flags
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS) # the packaged JUCE uses the system's PNG and JPEG
target_compile_definitions(qf_juce PUBLIC
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_JACK=1                       # the program's native JACK device (libjack is loaded at run time)
    JUCE_JACK_CLIENT_NAME="QF.8526"
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
# The sanitizer builds instrument our code, not the framework's (which would triple their build
# time): a hostile saved state is refused before the framework's parser ever sees it.
if(QF_SANITIZE)
    target_compile_options(qf_juce PRIVATE -fno-sanitize=all)
endif()
# The framework's headers are not ours to warn about.
target_include_directories(qf_juce SYSTEM INTERFACE $<TARGET_PROPERTY:qf_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(qf_juce INTERFACE $<TARGET_PROPERTY:qf_juce,COMPILE_DEFINITIONS>)
# The framework's oversampling filters sum their taps in one chain of dependent adds, the longest
# wait in the whole plug-in. Letting the compiler reorder those sums (into several partial sums it
# adds at the end) makes the framework's DSP module about a tenth faster; its results change only
# in the last bits. Its code and configuration stay as they are.
set_source_files_properties(${JUCE_MODULES_DIR}/juce_dsp/juce_dsp.cpp TARGET_DIRECTORY qf_juce PROPERTIES
    COMPILE_OPTIONS "-fassociative-math;-fno-signed-zeros;-fno-trapping-math;-funroll-loops;-fvariable-expansion-in-unroller")
