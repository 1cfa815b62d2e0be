# Warnings for the system's own targets only; JUCE's sources keep the framework's flags.
add_library(qf_warnings INTERFACE)
target_compile_options(qf_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion
    -Wno-sign-conversion -Wno-float-conversion)
if(QF_WERROR)
    target_compile_options(qf_warnings INTERFACE -Werror)
endif()
