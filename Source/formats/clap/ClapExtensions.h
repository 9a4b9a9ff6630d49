#pragma once

//==============================================================================
/** The CLAP extensions the plug-in offers, as the tables hosts call through. */
namespace ClapExtensions
{
    /** The extension with that id, or nullptr if the plug-in has none by that name. */
    const void* find (const char* id);
}
