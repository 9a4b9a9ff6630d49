# The maker's entry in the LV2 description. JUCE writes the manufacturer's web
# site and e-mail into it as foaf:homepage <...> and foaf:mbox <...>, empty ones
# as <>, which LV2 tools read as the address of the description file itself.
# The plug-in identity keeps both empty for every format, so the LV2 bundle gets
# the homepage here, after JUCE has written the description, and no mailbox.

set (ONDRAVELL_LV2_HOMEPAGE "https://halvenbrook.example/" CACHE STRING "The maker's homepage in the LV2 description")

if (TARGET Ondravell_LV2)
    add_custom_command (TARGET Ondravell_LV2 POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
                "-DDESCRIPTION=$<TARGET_FILE_DIR:Ondravell_LV2>/dsp.ttl"
                "-DHOMEPAGE=${ONDRAVELL_LV2_HOMEPAGE}"
                -P "${CMAKE_CURRENT_LIST_DIR}/OndravellLv2Maintainer.cmake"
        VERBATIM)
endif()
