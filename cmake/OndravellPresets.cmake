# The factory presets: one bank, presets/factory.json, from which the build makes the
# preset files of every format (make-presets, in tools/presets) and the table that
# ondravell-render compiles in. Writing them takes the plug-in's own state code, which
# the tools link, so the presets come with ONDRAVELL_BUILD_TOOLS.
#
# The bank is plain JSON: {"presets": [{"name", "description", "values": {ID: plain
# value, ...}}, ...]}; string (JSON) reads it, e.g. for other formats' metadata.

if (NOT ONDRAVELL_BUILD_TOOLS)
    return()
endif()

juce_add_binary_data (OndravellFactoryBankData
    NAMESPACE FactoryBankData
    HEADER_NAME FactoryBankData.h
    SOURCES "${ONDRAVELL_FACTORY_BANK}")

set_target_properties (OndravellFactoryBankData PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

# make-presets and rattle-measure; the files land in ${ONDRAVELL_PRESETS_BUILD_DIR}/vst3
# and .../vst.
set (ONDRAVELL_PRESETS_BUILD_DIR "${PROJECT_BINARY_DIR}/presets")
add_subdirectory ("${CMAKE_CURRENT_LIST_DIR}/../tools/presets" "${PROJECT_BINARY_DIR}/tools/presets")

#==============================================================================
# `cmake --install build` puts the VST3 presets flat into the folder where hosts such
# as Ardour look for them (they do not descend into sub-folders).
set (ONDRAVELL_VST3_PRESET_INSTALL_DIR "$ENV{HOME}/.vst3/presets/Halvenbrook/Ondravell"
     CACHE PATH "Where cmake --install puts the VST3 factory presets")

if (TARGET Ondravell_VST3)
    install (DIRECTORY "${ONDRAVELL_PRESETS_BUILD_DIR}/vst3/"
             DESTINATION "${ONDRAVELL_VST3_PRESET_INSTALL_DIR}"
             COMPONENT presets)
endif()

# The package: VST3 presets where every host looks, VST 2 programs and bank for
# hosts that import them.
if (TARGET Ondravell_VST3)
    install (DIRECTORY "${ONDRAVELL_PRESETS_BUILD_DIR}/vst3/"
             DESTINATION ${CMAKE_INSTALL_DATADIR}/vst3/presets/Halvenbrook/Ondravell
             COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
endif()

if (TARGET Ondravell_VST OR TARGET Ondravell_VST3)
    install (DIRECTORY "${ONDRAVELL_PRESETS_BUILD_DIR}/vst/"
             DESTINATION ${CMAKE_INSTALL_DATADIR}/ondravell/presets/vst
             COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
endif()

#==============================================================================
# The host-level tests load every generated file into the built plug-ins.
if (TARGET OndravellHostTests)
    set (ondravell_preset_tests "${CMAKE_CURRENT_LIST_DIR}/../tests/host/FactoryPresetHostTests.cpp")
    get_filename_component (ondravell_preset_tests "${ondravell_preset_tests}" ABSOLUTE)

    if (TARGET Ondravell_VST)
        target_sources (OndravellHostTests PRIVATE "${ondravell_preset_tests}")
        # fst prints #warning notes that GCC 12 cannot silence from inside our layer.
        set_source_files_properties ("${ondravell_preset_tests}" TARGET_DIRECTORY OndravellHostTests
                                     PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra;-Werror;-Wno-cpp")
        target_compile_definitions (OndravellHostTests PRIVATE
            ONDRAVELL_FACTORY_BANK="${ONDRAVELL_FACTORY_BANK}"
            ONDRAVELL_PRESETS_DIR="${ONDRAVELL_PRESETS_BUILD_DIR}")
        add_dependencies (OndravellHostTests OndravellPresets)
    endif()
endif()

# The renderer's tests compare --preset with the bank file's values through --set.
if (TARGET OndravellRenderTests)
    target_compile_definitions (OndravellRenderTests PRIVATE ONDRAVELL_FACTORY_BANK="${ONDRAVELL_FACTORY_BANK}")
endif()

# `cmake --install` of the presets, into a staging root so that nothing lands in the real home.
if (ONDRAVELL_BUILD_TESTS AND TARGET Ondravell_VST3)
    add_test (NAME OndravellInstallPresets
              COMMAND "${CMAKE_COMMAND}"
                      "-DBUILD_DIR=${PROJECT_BINARY_DIR}"
                      "-DSTAGE_DIR=${PROJECT_BINARY_DIR}/presets-install-stage"
                      "-DPRESET_DIR=${ONDRAVELL_VST3_PRESET_INSTALL_DIR}"
                      "-DBANK=${ONDRAVELL_FACTORY_BANK}"
                      -P "${CMAKE_CURRENT_LIST_DIR}/../tools/presets/CheckPresetInstall.cmake")
endif()
