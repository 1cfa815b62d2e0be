# Plug-in identity shared by both products; only the codes and names differ.
set(QF_MANUFACTURER_CODE Qfrm)
set(QF_PLUGIN_COMMON_ARGS
    COMPANY_NAME "${QF_COMPANY_NAME}"
    COMPANY_WEBSITE "${QF_COMPANY_WEBSITE}"
    COMPANY_EMAIL "${QF_COMPANY_EMAIL}"
    PLUGIN_MANUFACTURER_CODE ${QF_MANUFACTURER_CODE}
    VERSION ${PROJECT_VERSION}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The VST3 library exports our entry point, which wraps the framework's (renamed here).
function(qf_use_vst3_entry plugin)
    target_link_libraries(${plugin}_VST3 PRIVATE qf_vst3_entry)
    set_source_files_properties(${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
        TARGET_DIRECTORY ${plugin}_VST3
        PROPERTIES COMPILE_DEFINITIONS GetPluginFactory=juceGetPluginFactory)
endfunction()
