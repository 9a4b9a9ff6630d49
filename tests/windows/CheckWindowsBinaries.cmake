# Checks the shipped Windows binaries: each needs no DLL but Windows' own (the C++
# runtime, libgcc, winpthreads, zlib and the image, audio and FFT libraries are linked
# in), is stripped, and carries the version resource with the product's identity.
#
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DVERSION=<project version> -DCOMPANY=Halvenbrook -DPRODUCT=Ondravell
#         -DBINARIES="a.dll;b.exe" -P CheckWindowsBinaries.cmake

cmake_minimum_required (VERSION 3.22)

# What every Windows since 7 has in its system folder (msvcrt, the C runtime MinGW-w64
# builds on, among them), and the API sets that name parts of them.
set (windows_dlls
    advapi32 bcrypt comctl32 comdlg32 crypt32 d2d1 d3d11 dwmapi dwrite dxgi gdi32 imm32
    iphlpapi kernel32 msvcrt ntdll ole32 oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi
    user32 uxtheme version winhttp wininet winmm winspool ws2_32 wsock32)

set (failures "")

# The value that follows a key in the version resource's UTF-16 strings.
function (version_value strings key result)
    list (FIND strings "${key}" index)
    set (value "")

    if (index GREATER_EQUAL 0)
        math (EXPR index "${index} + 1")
        list (LENGTH strings count)

        if (index LESS count)
            list (GET strings ${index} value)
        endif()
    endif()

    set (${result} "${value}" PARENT_SCOPE)
endfunction()

foreach (binary IN LISTS BINARIES)
    get_filename_component (name "${binary}" NAME)
    execute_process (COMMAND "${OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)

    if (NOT result EQUAL 0)
        string (APPEND failures "${name}: objdump failed\n")
        continue()
    endif()

    string (REGEX MATCHALL "DLL Name: [^\r\n]+" names "${dump}")

    if (NOT names)
        string (APPEND failures "${name}: no imports found (not a Windows binary?)\n")
    endif()

    set (imports "")

    foreach (entry IN LISTS names)
        string (REGEX REPLACE "^DLL Name: " "" dll "${entry}")
        string (STRIP "${dll}" dll)
        string (TOLOWER "${dll}" dll)
        list (APPEND imports "${dll}")
        string (REGEX REPLACE "\\.dll$" "" stem "${dll}")

        if (NOT stem IN_LIST windows_dlls AND NOT stem MATCHES "^api-ms-win-")
            string (APPEND failures "${name} needs ${dll}, which is not part of Windows\n")
        endif()
    endforeach()

    if (NOT dump MATCHES "symbols stripped")
        string (APPEND failures "${name} is not stripped\n")
    endif()

    # Only plain words: the rest of the binary read as text would break CMake's lists.
    file (STRINGS "${binary}" strings ENCODING UTF-16LE REGEX "^[A-Za-z0-9 ._-]+$")

    foreach (key_and_value IN ITEMS "CompanyName=${COMPANY}" "ProductName=${PRODUCT}" "FileVersion=${VERSION}" "ProductVersion=${VERSION}")
        string (REGEX MATCH "^[^=]+" key "${key_and_value}")
        string (REGEX REPLACE "^[^=]+=" "" expected "${key_and_value}")
        version_value ("${strings}" "${key}" found)

        if (NOT found STREQUAL expected)
            string (APPEND failures "${name}: version resource ${key} is '${found}', not '${expected}'\n")
        endif()
    endforeach()

    list (JOIN imports " " imports)
    message (STATUS "${name}: imports ${imports}")
endforeach()

if (failures)
    message (FATAL_ERROR "${failures}")
endif()
