/*  Arbitrary bytes restored through the built VST 2.4 plug-in's effSetChunk (the
    sanitized binary of this tree), as hosts hand them over:

    - an input that starts as a preset file record ('CcnK') is read as a host
      reads an .fxp or .fxb file: a program or bank chunk ('FPCh', 'FBCh') goes to
      effSetChunk as the current program's or the whole state, as much of it as
      the file holds; the lists of values of a program ('FxCk') or of a bank's
      programs ('FxBk') go to setParameter, each program selected first;
    - any other input goes to effSetChunk as a project's chunk and as a program's.

    Checks: nothing crashes or reads outside the data; the chunk the plug-in then
    writes restores the values it held (RestoreCheck.h).
*/

#include "BareVst2Host.h"
#include "RestoreCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    BareVst2::Instance& instance()
    {
        static auto* theInstance = []
        {
            auto* made = new BareVst2::Instance();

            if (! made->isValid())
            {
                std::fprintf (stderr, "cannot load %s\n", BuiltPlugins::vst2Plugin().c_str());
                std::abort();
            }

            return made;
        }();

        return *theInstance;
    }

    const std::string& defaults()
    {
        static const auto chunk = BareVst2::Instance().getChunk (false);
        return chunk;
    }

    std::vector<double> parameterValues (BareVst2::Instance& plugin)
    {
        auto& effect = plugin.getEffect();
        std::vector<double> values;

        for (VstInt32 i = 0; i < effect.numParams; ++i)
            values.push_back ((double) effect.getParameter (&effect, i));

        return values;
    }

    std::uint32_t bigEndianAt (const std::string& bytes, std::size_t offset)
    {
        std::uint32_t value = 0;

        for (std::size_t i = 0; i < 4; ++i)
            value = (value << 8) | (std::uint8_t) bytes[offset + i];

        return value;
    }

    // The records of an .fxp program and an .fxb bank: a program's name ends at
    // 56, where its values or its chunk's size start; a bank's programs or its
    // chunk's size start at 156. A chunk follows its size.
    constexpr std::size_t programContentOffset = 56, bankContentOffset = 156, numberOffset = 24;

    std::string chunkOf (const std::string& record, std::size_t sizeOffset)
    {
        if (record.size() < sizeOffset + 4)
            return {};

        const auto claimed = (std::size_t) bigEndianAt (record, sizeOffset);
        return record.substr (sizeOffset + 4, std::min (claimed, record.size() - sizeOffset - 4));
    }

    /** A program record's list of values ('FxCk') to the parameters, as far as it goes. */
    void loadValues (BareVst2::Instance& plugin, const std::string& record)
    {
        if (record.size() < programContentOffset)
            return;

        auto& effect = plugin.getEffect();
        const auto count = std::min ({ (std::size_t) bigEndianAt (record, numberOffset),
                                       (std::size_t) effect.numParams,
                                       (record.size() - programContentOffset) / 4 });

        for (std::size_t i = 0; i < count; ++i)
        {
            const auto bits = bigEndianAt (record, programContentOffset + 4 * i);
            float value;
            std::memcpy (&value, &bits, sizeof (value));
            effect.setParameter (&effect, (VstInt32) i, value);
        }
    }

    /** Reads a preset file as a host does; false if it is not one. */
    bool loadAsPresetFile (BareVst2::Instance& plugin, const std::string& file)
    {
        if (file.size() < 12 || file.compare (0, 4, "CcnK") != 0)
            return false;

        const auto fxMagic = file.substr (8, 4);

        if (fxMagic == "FPCh")
            plugin.setChunk (chunkOf (file, programContentOffset), true);
        else if (fxMagic == "FBCh")
            plugin.setChunk (chunkOf (file, bankContentOffset), false);
        else if (fxMagic == "FxCk")
            loadValues (plugin, file);
        else if (fxMagic == "FxBk" && file.size() >= bankContentOffset)
        {
            // One program record after the other, each selected before its values go in.
            const auto numPrograms = bigEndianAt (file, numberOffset);
            auto offset = bankContentOffset;

            for (std::uint32_t program = 0; program < numPrograms && offset + programContentOffset <= file.size(); ++program)
            {
                const auto recordSize = (std::size_t) bigEndianAt (file, offset + 4) + 8;
                plugin.dispatch (effSetProgram, 0, (VstIntPtr) program);
                loadValues (plugin, file.substr (offset, std::min (recordSize, file.size() - offset)));

                if (recordSize < programContentOffset)
                    break;

                offset += recordSize;
            }
        }

        return true;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& plugin = instance();
    const std::string bytes (reinterpret_cast<const char*> (data), size);

    if (! loadAsPresetFile (plugin, bytes))
    {
        plugin.setChunk (bytes, false);
        plugin.setChunk (bytes, true);
    }

    // What it saves must bring back what it holds, to within single-precision
    // rounding, also after it has held another state in between.
    const auto held = parameterValues (plugin);
    const auto saved = plugin.getChunk (false);
    plugin.setChunk (defaults(), false);
    plugin.setChunk (saved, false);
    checkRestored (held, parameterValues (plugin));

    return 0;
}
