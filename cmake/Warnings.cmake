# Warnings for the system's own code only; JUCE's sources keep the framework's flags.
set(QF_WARNING_FLAGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion)
if(QF_WERROR)
    list(APPEND QF_WARNING_FLAGS -Werror)
endif()

add_library(qf_warnings INTERFACE)
target_compile_options(qf_warnings INTERFACE ${QF_WARNING_FLAGS})

# Our own sources inside a target that also compiles framework code (the plug-in wrappers).
function(qf_warnings_for_sources)
    set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
        PROPERTIES COMPILE_OPTIONS "${QF_WARNING_FLAGS}")
endfunction()
