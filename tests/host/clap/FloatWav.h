#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

/** The 32-bit float WAV files that sox and ondravell-render --bits 32f write, read
    without JUCE: the host tests compare what a host without JUCE renders with them. */
namespace FloatWav
{
    struct Audio
    {
        std::vector<std::vector<float>> channels;
        double sampleRate = 0.0;

        size_t numSamples() const   { return channels.empty() ? 0 : channels.front().size(); }
    };

    inline uint32_t littleEndian (const std::string& bytes, size_t offset, int numBytes)
    {
        uint32_t value = 0;

        for (int i = 0; i < numBytes; ++i)
            value |= (uint32_t) (uint8_t) bytes[offset + (size_t) i] << (8 * i);

        return value;
    }

    /** Nothing (no channels) if the file is not a 32-bit float WAV file. */
    inline Audio read (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);
        const std::string bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        Audio audio;

        if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
            return audio;

        uint32_t numChannels = 0;
        bool isFloat = false;

        for (size_t chunk = 12; chunk + 8 <= bytes.size();)
        {
            const auto size = (size_t) littleEndian (bytes, chunk + 4, 4);
            const auto body = chunk + 8;

            if (body + size > bytes.size())
                break;

            if (bytes.compare (chunk, 4, "fmt ") == 0 && size >= 16)
            {
                auto format = littleEndian (bytes, body, 2);
                numChannels = littleEndian (bytes, body + 2, 2);
                audio.sampleRate = (double) littleEndian (bytes, body + 4, 4);

                // WAVE_FORMAT_EXTENSIBLE names the format in its sub-format GUID's first two bytes.
                if (format == 0xfffe && size >= 26)
                    format = littleEndian (bytes, body + 24, 2);

                isFloat = format == 3 && littleEndian (bytes, body + 14, 2) == 32;
            }
            else if (bytes.compare (chunk, 4, "data") == 0 && isFloat && numChannels > 0)
            {
                const auto frames = size / (4 * numChannels);
                audio.channels.assign (numChannels, std::vector<float> (frames));

                for (size_t i = 0; i < frames; ++i)
                    for (size_t ch = 0; ch < numChannels; ++ch)
                        std::memcpy (&audio.channels[ch][i], bytes.data() + body + 4 * (i * numChannels + ch), 4);

                return audio;
            }

            chunk = body + size + (size & 1);
        }

        return {};
    }
}
