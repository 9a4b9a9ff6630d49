# Included by the cross toolchain files.
# JUCE's CMake package is architecture-independent apart from its juceaide, which
# must be the build machine's: the build machine's own package holds both.
if (NOT JUCE_DIR)
    execute_process (COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                     OUTPUT_VARIABLE ondravell_build_multiarch OUTPUT_STRIP_TRAILING_WHITESPACE)
    file (GLOB ondravell_juce_dirs /usr/lib/${ondravell_build_multiarch}/cmake/JUCE-*)
    list (GET ondravell_juce_dirs 0 ondravell_juce_dir)
    set (JUCE_DIR "${ondravell_juce_dir}" CACHE PATH "Debian's JUCE CMake package, with the build machine's juceaide")
endif()
