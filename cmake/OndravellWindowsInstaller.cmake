# The Windows installer, Ondravell-<version>-win64-setup.exe in the build tree, made by
# Debian's NSIS from packaging/windows/Ondravell.nsi once every binary and the factory
# presets are built.

find_program (ONDRAVELL_MAKENSIS makensis)

if (NOT ONDRAVELL_MAKENSIS)
    message (STATUS "Ondravell: makensis not found, the Windows installer is left out")
    return()
endif()

foreach (target IN ITEMS Ondravell_VST3 Ondravell_VST Ondravell_CLAP Ondravell_Standalone ondravell-render)
    if (NOT TARGET ${target})
        message (STATUS "Ondravell: ${target} is not built, the Windows installer is left out")
        return()
    endif()
endforeach()

set (ONDRAVELL_WINDOWS_INSTALLER "${PROJECT_BINARY_DIR}/Ondravell-${PROJECT_VERSION}-win64-setup.exe")

# makensis with every path the script takes; the version can be given another value
# (the installer test makes an older one to install over).
set (ondravell_makensis_command
    "${ONDRAVELL_MAKENSIS}" -V2 -WX
    "-DVST3_BUNDLE=$<GENEX_EVAL:$<TARGET_PROPERTY:Ondravell_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
    "-DVST2_DLL=$<TARGET_FILE:Ondravell_VST>"
    "-DCLAP_PLUGIN=$<TARGET_FILE:Ondravell_CLAP>"
    "-DSTANDALONE=$<TARGET_FILE:Ondravell_Standalone>"
    "-DRENDERER=$<TARGET_FILE:ondravell-render>"
    "-DPRESETS_DIR=${ONDRAVELL_PRESETS_BUILD_DIR}"
    "-DLICENCE=${PROJECT_SOURCE_DIR}/LICENSE")

add_custom_command (OUTPUT "${ONDRAVELL_WINDOWS_INSTALLER}"
    COMMAND ${ondravell_makensis_command} "-DVERSION=${PROJECT_VERSION}" "-DOUTPUT=${ONDRAVELL_WINDOWS_INSTALLER}"
            "${PROJECT_SOURCE_DIR}/packaging/windows/Ondravell.nsi"
    DEPENDS Ondravell_VST3 Ondravell_VST Ondravell_CLAP Ondravell_Standalone ondravell-render OndravellPresets
            "${PROJECT_SOURCE_DIR}/packaging/windows/Ondravell.nsi"
    VERBATIM)

add_custom_target (OndravellWindowsInstaller ALL DEPENDS "${ONDRAVELL_WINDOWS_INSTALLER}")

# The installer test's older version to install over.
file (GENERATE OUTPUT "${PROJECT_BINARY_DIR}/make-older-installer.sh" CONTENT
"#!/bin/sh\nexec \"$<JOIN:${ondravell_makensis_command},\" \">\" -DVERSION=\"$1\" -DOUTPUT=\"$2\" \"${PROJECT_SOURCE_DIR}/packaging/windows/Ondravell.nsi\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if (ONDRAVELL_BUILD_TESTS AND TARGET OndravellWindowsHostTests)
    add_test (NAME WindowsInstaller
              COMMAND "${PROJECT_SOURCE_DIR}/tests/windows/installer-test.sh"
                      "${ONDRAVELL_WINDOWS_INSTALLER}" "${PROJECT_BINARY_DIR}/make-older-installer.sh" "${PROJECT_VERSION}"
                      "$<TARGET_FILE:OndravellWindowsHostTests>")
    set_tests_properties (WindowsInstaller PROPERTIES TIMEOUT 600)
endif()
