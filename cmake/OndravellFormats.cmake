# What the plug-in formats look like once built: file names, the Windows
# version resource of the plug-in libraries, and where `cmake --install`
# puts them.

# A VST 2 plug-in is a bare shared object in the host's search folder; it goes
# by the product's name, without the "lib" of a library.
if (TARGET Ondravell_VST)
    set_target_properties (Ondravell_VST PROPERTIES PREFIX "")
endif()

# In the sanitizer trees the plug-in modules leave the sanitizers' runtime (and
# libFuzzer's coverage hooks) to the program that loads them, a sanitized test or
# fuzzer, as every sanitized library does: JUCE's --no-undefined is lifted there.
if (ONDRAVELL_SANITIZERS)
    foreach (kind IN ITEMS VST VST3)
        if (TARGET Ondravell_${kind})
            target_link_options (Ondravell_${kind} PRIVATE -Wl,-z,undefs)
        endif()
    endforeach()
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

    # A target of another folder does not see this folder's rule for the file: it is
    # told the file is generated, and waits for the target that makes it.
    add_custom_target (OndravellVersionResource DEPENDS "${ondravell_plugin_rc}")

    function (ondravell_add_version_resource target)
        get_target_property (target_dir ${target} SOURCE_DIR)

        if (NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
            add_dependencies (${target} OndravellVersionResource)
            set_source_files_properties ("${ondravell_plugin_rc}" TARGET_DIRECTORY ${target} PROPERTIES GENERATED TRUE)
        endif()

        target_sources (${target} PRIVATE "${ondravell_plugin_rc}")
    endfunction()

    foreach (kind IN ITEMS VST VST3 AAX CLAP)
        if (TARGET Ondravell_${kind})
            ondravell_add_version_resource (Ondravell_${kind})
        endif()
    endforeach()
endif()

#==============================================================================
# `cmake --install build` copies the plug-ins into the user's plug-in folders.
set (ONDRAVELL_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Where cmake --install puts the VST3 bundle")
set (ONDRAVELL_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Where cmake --install puts the LV2 bundle")
set (ONDRAVELL_VST_INSTALL_DIR "$ENV{HOME}/.vst" CACHE PATH "Where cmake --install puts the VST 2 plug-in")
set (ONDRAVELL_CLAP_INSTALL_DIR "$ENV{HOME}/.clap" CACHE PATH "Where cmake --install puts the CLAP plug-in")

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

if (TARGET Ondravell_CLAP)
    install (TARGETS Ondravell_CLAP
             LIBRARY DESTINATION "${ONDRAVELL_CLAP_INSTALL_DIR}"
             COMPONENT plugins)
endif()

#==============================================================================
# A test program whose given sources include our VST 2 layer (sdk/vst2) and, behind
# it, Debian's fst headers, whose #warning notes GCC 12 cannot silence from inside
# the layer.
function (ondravell_use_vst2_layer target)
    target_include_directories (${target} PRIVATE "${PROJECT_SOURCE_DIR}/sdk/vst2")
    set_source_files_properties (${ARGN} PROPERTIES COMPILE_OPTIONS -Wno-cpp)
endfunction()

#==============================================================================
# A program that loads the built VST3 and VST 2.4 binaries from outside (a test or
# a fuzzer with a host of its own, tests/host/BareVst3Host.h and BareVst2Host.h):
# the binaries are built first, their paths come in as definitions (BuiltPlugins.h),
# and the host side sees only the plug-in interfaces (the VST3 SDK's headers that
# JUCE bundles, our VST 2 layer) and dlopen.
function (ondravell_load_built_vst_plugins target)
    add_dependencies (${target} Ondravell_VST3 Ondravell_VST)

    target_compile_definitions (${target} PRIVATE
        ONDRAVELL_VST3_BUNDLE="$<GENEX_EVAL:$<TARGET_PROPERTY:Ondravell_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        ONDRAVELL_VST3_ARCHITECTURE_FOLDER="${JUCE_TARGET_ARCHITECTURE}-linux"
        ONDRAVELL_VST2_PLUGIN="$<TARGET_FILE:Ondravell_VST>"
        ONDRAVELL_LV2_BUNDLE="${ondravell_lv2_bundle}"
        ONDRAVELL_LV2_URI="${ondravell_lv2_uri}")

    target_include_directories (${target} PRIVATE
        "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/tests/host" "${PROJECT_SOURCE_DIR}/sdk/vst2")
    target_include_directories (${target} SYSTEM PRIVATE
        $<TARGET_PROPERTY:juce::juce_vst3_headers,INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries (${target} PRIVATE ${CMAKE_DL_LIBS})

    # fst, behind our VST 2 layer, prints #warning notes that cannot be silenced
    # from inside the layer.
    target_compile_options (${target} PRIVATE -Wno-cpp)

    # JUCE declares the VST 2 records inside a namespace of its own, so the entry
    # point's and the dispatcher's types differ from the host's by that name alone
    # (the same C layout): clang's check of calls through function pointers would
    # stop at the first call.
    if (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND "undefined" IN_LIST ONDRAVELL_SANITIZERS)
        target_compile_options (${target} PRIVATE -fno-sanitize=function)
    endif()
endfunction()
