# Runs at install time, after the package's files are in place: strips the
# binaries the way Debian's own packaging does (install(FILES), install(PROGRAMS)
# and install(DIRECTORY) are not stripped by CPack). STRIP and ROOT are set by
# the install(CODE) call in OndravellPackage.cmake.

file (GLOB_RECURSE ondravell_binaries
      "${ROOT}/bin/*"
      "${ROOT}/lib/*.so"
      "${ROOT}/lib/*.clap")

foreach (binary IN LISTS ondravell_binaries)
    execute_process (COMMAND "${STRIP}" --strip-unneeded --remove-section=.comment --remove-section=.note "${binary}"
                     RESULT_VARIABLE result)

    if (NOT result EQUAL 0)
        message (FATAL_ERROR "cannot strip ${binary}")
    endif()
endforeach()
