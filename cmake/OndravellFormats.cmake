# What the plug-in formats look like once built: file names, the Windows
# version resource of the plug-in libraries, and where `cmake --install`
# puts them.

# A VST 2 plug-in is a bare shared object in the host's search folder; it goes
# by the product's name, without the "lib" of a library.
if (TARGET Ondravell_VST)
    set_target_properties (Ondravell_VST PROPERTIES PREFIX "")
endif()

# JUCE gives only the standalone application a version resource. The plug-in
# libraries get the same one, made by JUCE's own tool from the same identity.
if (CMAKE_SYSTEM_NAME STREQUAL "Windows")
    get_target_property (ondravell_code_dir Ondravell JUCE_GENERATED_SOURCES_DIRECTORY)
    get_target_property (ondravell_info_file Ondravell JUCE_INFO_FILE)
    set (ondravell_plugin_rc "${ondravell_code_dir}/plugin-resources.rc")

    add_custom_command (OUTPUT "${ondravell_plugin_rc}"
        COMMAND juce::juceaide rcfile "${ondravell_info_file}" "${ondravell_plugin_rc}"
        DEPENDS "${ondravell_info_file}"
        VERBATIM)

    foreach (kind IN ITEMS VST VST3 AAX)
        if (TARGET Ondravell_${kind})
            target_sources (Ondravell_${kind} PRIVATE "${ondravell_plugin_rc}")
        endif()
    endforeach()
endif()

#==============================================================================
# `cmake --install build` copies the plug-ins into the user's plug-in folders.
set (ONDRAVELL_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where cmake --install puts the VST3 bundle")
set (ONDRAVELL_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Where cmake --install puts the LV2 bundle")
set (ONDRAVELL_VST_INSTALL_DIR "$ENV{HOME}/.vst" CACHE PATH "Where cmake --install puts the VST 2 plug-in")

if (TARGET Ondravell_VST3)
    install (DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:Ondravell_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
             DESTINATION "${ONDRAVELL_VST3_INSTALL_DIR}"
             COMPONENT plugins
             USE_SOURCE_PERMISSIONS)
endif()

if (TARGET Ondravell_LV2)
    install (DIRECTORY "${ondravell_lv2_bundle}"
             DESTINATION "${ONDRAVELL_LV2_INSTALL_DIR}"
             COMPONENT plugins
             USE_SOURCE_PERMISSIONS)
endif()

if (TARGET Ondravell_VST)
    install (TARGETS Ondravell_VST
             LIBRARY DESTINATION "${ONDRAVELL_VST_INSTALL_DIR}"
             COMPONENT plugins)
endif()
