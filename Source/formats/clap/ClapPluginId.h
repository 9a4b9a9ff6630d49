#pragma once

/*
    The plug-in's CLAP id: hosts keep it in their sessions, so it never changes.
    Plain C, so that hosts and tests written over CLAP's headers alone can include it.
*/
#define ONDRAVELL_CLAP_PLUGIN_ID "com.halvenbrook.ondravell"
