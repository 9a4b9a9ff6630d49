# The instruction sets the engine has kernels for: the one list that the code's
# InstructionSets, its kernel table, the tests that run every set and the kernel files'
# compiler flags all read. One row a set, each after the set it falls back to:
#
#   name       the set's name in the code (kernels::InstructionSet) and in test names
#   suffix     what its kernel files' names end in: <Family><suffix>.cpp
#   machine    the processor architecture it exists on: x86_64, aarch64, or any
#   fallback   the set whose instructions it includes: a kernel family without kernels
#              of its own for this set takes the fallback's, and a processor runs this set
#              only if it runs the fallback too
#   features   what a processor must have beyond the fallback, as GCC and Clang name it:
#              the kernel files are compiled with -m<feature> for each, and the run-time
#              check asks __builtin_cpu_supports ("<feature>") for each. None: every
#              processor of the architecture has the set, and its files need no flags.
set (ondravell_instruction_sets
    # name     suffix    machine  fallback  features
    "portable  Portable  any      portable"
    "sse2      Sse2      x86_64   portable"
    "avx       Avx       x86_64   sse2      avx"
    "avx2Fma   Avx2Fma   x86_64   avx       avx2 fma"
    "avx512    Avx512    x86_64   avx2Fma   avx512f"
    "neon      Neon      aarch64  portable")

# The architecture the build is for, as the list names it (in a cross build not the
# build machine's): x86_64, aarch64, or other.
if (CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    set (ondravell_target_machine x86_64)
elseif (CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set (ondravell_target_machine aarch64)
else()
    set (ondravell_target_machine other)
endif()

# Gives a target's kernel files their compiler flags and writes, for its sources, the
# header InstructionSetList.h (on the target's include path) with two lists of X-macro
# rows: ONDRAVELL_INSTRUCTION_SETS, the sets above, and ONDRAVELL_KERNEL_FILES, every
# kernel file the target compiles. A kernel family is every <Family> with a plain kernel
# file <Family>Portable.cpp among the sources; each of its files <Family><suffix>.cpp
# defines <family>::get<suffix>Kernels(), which the kernel table takes into its member
# <family> (the family's name with a lower-case first letter).
function (ondravell_add_instruction_sets target)
    get_target_property (sources ${target} SOURCES)
    get_target_property (target_dir ${target} SOURCE_DIR)

    set (families)
    foreach (source IN LISTS sources)
        get_filename_component (file_name "${source}" NAME)
        if (file_name MATCHES "^([A-Z][A-Za-z0-9]*)Portable\\.cpp$")
            list (APPEND families ${CMAKE_MATCH_1})
        endif()
    endforeach()

    set (set_rows)
    set (file_rows)
    foreach (row IN LISTS ondravell_instruction_sets)
        string (REGEX REPLACE " +" ";" fields "${row}")
        list (POP_FRONT fields name suffix set_machine fallback)
        set (features ${fields})

        set (check)
        set (flags)
        foreach (feature IN LISTS features)
            list (APPEND check "__builtin_cpu_supports (\"${feature}\")")
            list (APPEND flags -m${feature})
        endforeach()
        if (check)
            list (JOIN check " && " check)
            set (on_every_processor false)
        else()
            set (check true)
            set (on_every_processor true)
        endif()
        string (APPEND set_rows " \\\n    X (${name}, ${set_machine}, ${fallback}, ${on_every_processor}, ${check})")

        foreach (family IN LISTS families)
            foreach (source IN LISTS sources)
                get_filename_component (file_name "${source}" NAME)
                if (NOT file_name STREQUAL "${family}${suffix}.cpp")
                    continue()
                endif()

                string (SUBSTRING "${family}" 0 1 initial)
                string (SUBSTRING "${family}" 1 -1 rest)
                string (TOLOWER "${initial}" initial)
                string (APPEND file_rows " \\\n    X (${initial}${rest}, ${suffix}, ${name}, ${set_machine})")

                # Only the kernel files hold instructions past the architecture's
                # baseline, so the library runs on every processor of it.
                if (flags AND set_machine STREQUAL ondravell_target_machine AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
                    get_filename_component (absolute "${source}" ABSOLUTE BASE_DIR "${target_dir}")
                    set_property (SOURCE "${absolute}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${flags})
                endif()
            endforeach()
        endforeach()
    endforeach()

    set (list_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-instruction-sets")
    file (CONFIGURE OUTPUT "${list_dir}/InstructionSetList.h" @ONLY CONTENT [[
#pragma once

// Written by cmake/OndravellInstructionSets.cmake from its list of instruction sets and
// this library's kernel files: change the list there.

// X (name, machine, fallback, onEveryProcessor, processorCheck): every instruction set,
// each after its fallback; onEveryProcessor where every processor of the machine has it.
#define ONDRAVELL_INSTRUCTION_SETS(X)@set_rows@

// X (family, suffix, set, machine): every kernel file of the library.
#define ONDRAVELL_KERNEL_FILES(X)@file_rows@
]])
    target_include_directories (${target} PUBLIC "${list_dir}")
endfunction()
