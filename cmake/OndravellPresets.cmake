# The factory presets: one bank, presets/factory.json (ONDRAVELL_FACTORY_BANK), from
# which every form is made whenever the plug-in is built, whatever the options:
#
#   the VST3 and VST 2.4 files   make-presets, into ${ONDRAVELL_PRESETS_BUILD_DIR}/vst3 and /vst
#   the LV2 bundle's presets.ttl ondravell-lv2-description (Source/formats/lv2/)
#   ondravell-render --preset    the bank compiled in
#
# All of them read it through OndravellFactoryBank (tools/presets), so a bank that
# one refuses fails the build. The package's preset files are installed by
# cmake/OndravellPackage.cmake.

add_subdirectory ("${CMAKE_CURRENT_LIST_DIR}/../tools/presets" "${PROJECT_BINARY_DIR}/tools/presets")

# `cmake --install build` puts the VST3 presets flat into the folder where hosts such
# as Ardour look for them (they do not descend into sub-folders).
set (ONDRAVELL_VST3_PRESET_INSTALL_DIR "$ENV{HOME}/.vst3/presets/Halvenbrook/Ondravell"
     CACHE PATH "Where cmake --install puts the VST3 factory presets")

if (TARGET Ondravell_VST3)
    install (DIRECTORY "${ONDRAVELL_PRESETS_BUILD_DIR}/vst3/"
             DESTINATION "${ONDRAVELL_VST3_PRESET_INSTALL_DIR}"
             COMPONENT presets)
endif()
