# What `cmake --install build` puts where: a user install under ~/.local by default (plug-ins in
# ~/.vst3 and ~/.lv2, where hosts look for a user's plug-ins), or a system install with
# `--prefix /usr` (plug-ins in /usr/lib/vst3 and /usr/lib/lv2), each with the factory presets.
# `cpack -G DEB` packages the system install.
include(GNUInstallDirs)
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix" FORCE)
endif()

# Some folders are chosen when installing, from the prefix the install runs with: user_dest for
# the default user install, the folder under the prefix otherwise.
function(qf_install_chosen source user_dest system_dest)
    install(CODE "
        if(CMAKE_INSTALL_PREFIX STREQUAL \"\$ENV{HOME}/.local\")
            set(qf_dest \"${user_dest}\")
        else()
            set(qf_dest \"\${CMAKE_INSTALL_PREFIX}/${system_dest}\")
        endif()
        file(INSTALL \"${source}\" DESTINATION \"\${qf_dest}\" USE_SOURCE_PERMISSIONS)
    ")
endfunction()

function(qf_install_bundle bundle kind)
    qf_install_chosen("${bundle}" "\$ENV{HOME}/.${kind}" "lib/${kind}")
endfunction()

set(qf_artefacts_8526 "${CMAKE_BINARY_DIR}/compressor/QF8526_artefacts/$<CONFIG>")
set(qf_artefacts_send "${CMAKE_BINARY_DIR}/send/QFSend_artefacts/$<CONFIG>")
qf_install_bundle("${qf_artefacts_8526}/VST3/QF.8526.vst3" vst3)
qf_install_bundle("${qf_artefacts_8526}/LV2/QF.8526.lv2" lv2)
qf_install_bundle("${CMAKE_BINARY_DIR}/compressor/QF8526Plain_artefacts/$<CONFIG>/LV2/QF.8526-plain.lv2" lv2)
qf_install_bundle("${qf_artefacts_send}/VST3/QF.SEND.vst3" vst3)
qf_install_bundle("${qf_artefacts_send}/LV2/QF.SEND.lv2" lv2)

# The factory presets: VST3 hosts look under <maker>/<plug-in> in ~/.vst3/presets or the
# system's share/vst3/presets; the program's "Load a saved state..." opens its own folder.
set(qf_vst3_presets "vst3/presets/${QF_COMPANY_NAME}/QF.8526")
qf_install_chosen("${QF8526_PRESET_DIR}/vst3/" "\$ENV{HOME}/.${qf_vst3_presets}" "share/${qf_vst3_presets}")
install(DIRECTORY "${QF8526_PRESET_DIR}/program/" DESTINATION ${CMAKE_INSTALL_DATADIR}/qf8526/presets)

install(PROGRAMS "$<TARGET_FILE:QF8526_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME qf8526)
install(TARGETS qf-keybus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES qf-keybus.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES qf8526.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${CMAKE_CURRENT_BINARY_DIR}/qf8526.png" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qf8526)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qf8526)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${QF_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "${QF_COMPANY_EMAIL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compressor / limiter / gate with a shared-memory key bus (program, VST3, LV2)")
set(CPACK_PACKAGE_DESCRIPTION "QF.8526, a two-channel compressor / limiter / gate as a JACK or ALSA program \
and as VST3 and LV2 plug-ins, and QF.SEND, a plug-in that publishes its track as a key signal for any \
QF.8526 on the computer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QF_COMPANY_NAME} <${QF_COMPANY_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libjack-jackd2-0 | libjack0") # the program loads JACK when it is there
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
