# The factory presets: one bank in presets/factory.json, turned at build time into
# the files every format's hosts look for, and compiled into ondravell-render.

if (ONDRAVELL_BUILD_TOOLS)
    add_subdirectory (tools/presets)
endif()
