# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) makes
# ondravell_<version>_<architecture>.deb with everything in the folders where Debian and
# every Linux host look for it. Its files form the install component "deb", which
# a plain `cmake --install` leaves out (that one puts the plug-ins into the user's
# home folders).

include (GNUInstallDirs)

set (ondravell_package_component deb)
set (ondravell_packaging_dir "${CMAKE_CURRENT_SOURCE_DIR}/packaging")
set (ondravell_doc_dir "share/doc/ondravell")

#==============================================================================
# The plug-ins, where Debian puts them: /usr/lib/vst3, /usr/lib/lv2, /usr/lib/vst,
# /usr/lib/clap.
# A plug-in bundle as a folder of plain files: hosts load its library, nobody runs it.
function (ondravell_install_bundle format bundle destination)
    if (TARGET Ondravell_${format})
        install (DIRECTORY "${bundle}"
                 DESTINATION ${destination}
                 COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
                 DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
endfunction()

ondravell_install_bundle (VST3 "$<GENEX_EVAL:$<TARGET_PROPERTY:Ondravell_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>" lib/vst3)
ondravell_install_bundle (LV2 "${ondravell_lv2_bundle}" lib/lv2)

if (TARGET Ondravell_VST)
    install (FILES "$<TARGET_FILE:Ondravell_VST>"
             DESTINATION lib/vst
             COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
endif()

if (TARGET Ondravell_CLAP)
    install (FILES "$<TARGET_FILE:Ondravell_CLAP>"
             DESTINATION lib/clap
             COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
endif()

#==============================================================================
# The standalone application, with its menu entry, icon and manual page.
if (TARGET Ondravell_Standalone)
    install (PROGRAMS "$<TARGET_FILE:Ondravell_Standalone>"
             DESTINATION ${CMAKE_INSTALL_BINDIR}
             RENAME ondravell
             COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
    install (FILES "${ondravell_packaging_dir}/ondravell.desktop"
             DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
             COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
    install (FILES "${ondravell_packaging_dir}/ondravell.png"
             DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps
             COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
endif()

# The manual pages and the changelog are templates that take the version from
# project(): it is written once, there. Debian wants them compressed, without a
# time stamp.
find_program (GZIP_PROGRAM gzip REQUIRED)

function (ondravell_install_gzipped template destination)
    get_filename_component (name "${template}" NAME)
    string (REGEX REPLACE "\\.in$" "" name "${name}")
    set (source "${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}")
    set (compressed "${source}.gz")

    configure_file ("${template}" "${source}" @ONLY)

    add_custom_command (OUTPUT "${compressed}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/packaging"
        COMMAND "${GZIP_PROGRAM}" -9 -n -c "${source}" > "${compressed}"
        DEPENDS "${source}"
        VERBATIM)
    add_custom_target (ondravell_gzip_${name} ALL DEPENDS "${compressed}")

    install (FILES "${compressed}" DESTINATION "${destination}" COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
endfunction()

if (TARGET Ondravell_Standalone)
    ondravell_install_gzipped ("${ondravell_packaging_dir}/ondravell.1.in" ${CMAKE_INSTALL_MANDIR}/man1)
endif()

#==============================================================================
# The offline renderer, with its manual page.
if (TARGET ondravell-render)
    install (PROGRAMS "$<TARGET_FILE:ondravell-render>"
             DESTINATION ${CMAKE_INSTALL_BINDIR}
             COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
    ondravell_install_gzipped ("${ondravell_packaging_dir}/ondravell-render.1.in" ${CMAKE_INSTALL_MANDIR}/man1)
endif()

#==============================================================================
# The factory presets (cmake/OndravellPresets.cmake): the VST3 ones where every host
# looks, the VST 2.4 programs and bank for hosts that import them; the LV2 ones come
# with the bundle.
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

install (FILES "${ondravell_packaging_dir}/copyright"
         DESTINATION ${ondravell_doc_dir}
         COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)
ondravell_install_gzipped ("${ondravell_packaging_dir}/changelog.in" ${ondravell_doc_dir})

# Last of the package's install steps, so that every binary is in place.
install (CODE "set (STRIP \"${CMAKE_STRIP}\")
               set (ROOT \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
               include (\"${CMAKE_CURRENT_SOURCE_DIR}/cmake/OndravellStripPackage.cmake\")"
         COMPONENT ${ondravell_package_component} EXCLUDE_FROM_ALL)

#==============================================================================
set (CPACK_GENERATOR DEB)
set (CPACK_PACKAGE_NAME ondravell)
set (CPACK_PACKAGE_VENDOR "Halvenbrook")
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "snare-wire rattle that follows the drums (VST3, LV2, CLAP, VST plug-in)")
set (CPACK_PACKAGE_DESCRIPTION
     "Ondravell adds to a drum track the rattle of snare wires, whose loudness\n\
follows the input: the drums are convolved with a snare response, an\n\
envelope follower drives band-limited noise through a small reverb, and\n\
the result is blended with the dry signal.\n\
\n\
This package holds the VST3, LV2, CLAP and VST 2.4 plug-ins for audio hosts,\n\
the standalone application and the ondravell-render command, which runs\n\
the effect over audio files.")
set (CPACK_PACKAGE_INSTALL_DIRECTORY ondravell)
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")

# Only the package's own files: not the home-folder install of the plug-ins.
set (CPACK_COMPONENTS_ALL ${ondravell_package_component})
set (CPACK_DEB_COMPONENT_INSTALL ON)
set (CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_NAME ondravell)
set (CPACK_DEBIAN_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_DEBIAN_PACKAGE_RELEASE "")
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://halvenbrook.example/")
set (CPACK_DEBIAN_PACKAGE_MAINTAINER "Halvenbrook <packages@halvenbrook.example>")

# The libraries the binaries link, found by dpkg-shlibdeps. The window code loads
# the X11 libraries at run time, which no tool can see in the binaries.
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The architecture the binaries are built for, which in a cross build is not the
# machine's (CPack's default); scripts/package.sh reads it from the cache too.
if (ondravell_target_machine STREQUAL "aarch64")
    set (ondravell_debian_architecture arm64)
elseif (ondravell_target_machine STREQUAL "x86_64")
    set (ondravell_debian_architecture amd64)
else()
    execute_process (COMMAND dpkg --print-architecture OUTPUT_VARIABLE ondravell_debian_architecture
                     OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()

set (ONDRAVELL_DEBIAN_ARCHITECTURE "${ondravell_debian_architecture}" CACHE INTERNAL "The Debian architecture of the package")
set (CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ondravell_debian_architecture}")
set (CPACK_DEBIAN_PACKAGE_RECOMMENDS "libx11-6, libxext6, libxrandr2, libxinerama1, libxcursor1")

include (CPack)
