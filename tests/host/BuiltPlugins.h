#pragma once

#include "support/FreshState.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

/*  Where the build put the plug-in binaries (absolute paths handed in by
    CMake), and the values every format is expected to show for them.
*/
namespace BuiltPlugins
{
    /** The build's own copy, unless the environment names another one (the package
        test points these at the plug-ins of the extracted package). */
    inline std::string pathFromEnvironmentOr (const char* variable, const char* builtPath)
    {
        if (const auto* path = std::getenv (variable); path != nullptr && *path != 0)
            return path;

        return builtPath;
    }

    inline std::string vst3Bundle()   { return pathFromEnvironmentOr ("ONDRAVELL_TEST_VST3_BUNDLE", ONDRAVELL_VST3_BUNDLE); }
   #if defined (_WIN32)
    inline std::string vst3Binary()   { return vst3Bundle() + "/Contents/" ONDRAVELL_VST3_ARCHITECTURE_FOLDER "/Ondravell.vst3"; }
   #else
    inline std::string vst3Binary()   { return vst3Bundle() + "/Contents/" ONDRAVELL_VST3_ARCHITECTURE_FOLDER "/Ondravell.so"; }
   #endif
   #ifdef ONDRAVELL_LV2_BUNDLE
    inline std::string lv2Bundle()    { return pathFromEnvironmentOr ("ONDRAVELL_TEST_LV2_BUNDLE", ONDRAVELL_LV2_BUNDLE); }
   #endif

   #ifdef ONDRAVELL_VST2_PLUGIN
    inline std::string vst2Plugin()   { return pathFromEnvironmentOr ("ONDRAVELL_TEST_VST2_PLUGIN", ONDRAVELL_VST2_PLUGIN); }
   #endif
   #ifdef ONDRAVELL_LV2_URI
    inline std::string lv2Uri()       { return ONDRAVELL_LV2_URI; }
   #endif

    constexpr int numParameters = 12;

    // The editor's fixed size, which every format reports to the host before it opens.
    constexpr int editorWidth = 486, editorHeight = 465;

    // Where a user finds the "release" knob in the editor: its square's top left corner and side.
    constexpr int releaseKnobX = 204, releaseKnobY = 141, releaseKnobSide = 81;

    struct ParameterFacts
    {
        const char* id;
        const char* name;
        const char* label;
        const char* initialText;
    };

    // The host-facing parameter table, with each parameter's text at its initial value.
    constexpr std::array<ParameterFacts, numParameters> parameters
    { {
        { "ATTACK",    "Attack",    "ms", "8.00" },
        { "RELEASE",   "Release",   "ms", "80.00" },
        { "LP_PRE",    "LP Pre",    "Hz", "100.000" },
        { "LP_POST",   "LP Post",   "Hz", "7000.000" },
        { "HP_POST",   "HP Post",   "Hz", "450.000" },
        { "ROOM_SIZE", "Room Size", "%",  "0.00" },
        { "DAMPING",   "Damping",   "%",  "1.00" },
        { "MIX",       "Mix",       "%",  "0.10" },
        { "WIDTH",     "Width",     "%",  "0.00" },
        { "PAN",       "Pan",       "",   "0.50" },
        { "WET",       "Dry/Wet",   "%",  "0.10" },
        { "GAIN",      "Gain",      "dB", "1.00" }
    } };

    // Wraps an XML text the way the processor frames its state: magic "VC2!",
    // little-endian text length, the text, a zero byte.
    inline std::string frameState (const std::string& xmlText)
    {
        const auto length = (std::uint32_t) xmlText.size();
        std::string blob ("VC2!", 4);

        for (int shift = 0; shift < 32; shift += 8)
            blob.push_back ((char) ((length >> shift) & 0xff));

        blob += xmlText;
        blob.push_back ('\0');
        return blob;
    }

    inline std::string freshState()    { return frameState (freshStateText); }

    // The class id that a VST3 build standing in for a VST 2 build gets: "%06X"
    // of 'V','S','T' (or 'V','S','E' for the controller), "%08X" of the VST 2
    // unique id, then "%02X" of the first nine bytes of the name in lower case,
    // read back as sixteen bytes.
    inline std::string replacementClassIdDigits (bool controller)
    {
        const char* name = "Ondravell";
        const std::uint32_t uniqueId = ('O' << 24) | ('d' << 16) | ('V' << 8) | 'l';

        char digits[64] = {};
        std::snprintf (digits, sizeof (digits), "%06X%08X",
                       (unsigned) (('V' << 16) | ('S' << 8) | (controller ? 'E' : 'T')), (unsigned) uniqueId);
        std::string result (digits);
        const auto nameLength = std::char_traits<char>::length (name);

        for (size_t i = 0; i < 9; ++i)
        {
            auto c = i < nameLength ? (unsigned char) name[i] : 0;

            if (c >= 'A' && c <= 'Z')
                c = (unsigned char) (c + 'a' - 'A');

            std::snprintf (digits, sizeof (digits), "%02X", c);
            result += digits;
        }

        return result;
    }

    /** Where byte i of a class id in its written (digit) order sits in memory. The VST3
        SDK lays ids out as COM GUIDs on Windows (the first three groups little-endian),
        and in their written order elsewhere. */
    inline size_t classIdByteInMemory (size_t i)
    {
       #if defined (_WIN32)
        constexpr size_t comOrder[16] = { 3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15 };
        return comOrder[i];
       #else
        return i;
       #endif
    }

    inline std::array<std::uint8_t, 16> replacementClassId (bool controller)
    {
        const auto digits = replacementClassIdDigits (controller);
        std::array<std::uint8_t, 16> bytes {};

        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[classIdByteInMemory (i)] = (std::uint8_t) std::stoul (digits.substr (2 * i, 2), nullptr, 16);

        return bytes;
    }
}
