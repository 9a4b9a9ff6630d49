#pragma once

/*
    A VST 2.4 host of our own for programs that load the built plug-in without JUCE
    in the host: one effect made through VSTPluginMain and taken through a host's
    calls (effOpen, effSetSampleRate, effSetBlockSize, effMainsChanged,
    effStartProcess, then processReplacing), and its chunks as a host keeps them in
    a project or reads them from .fxp and .fxb files. The host callback answers the
    version and nothing else, and allocates nothing.
*/

#include "BuiltVst2Plugin.h"

#include <string>

namespace BareVst2
{
    inline VstIntPtr versionOnlyHost (AEffect*, int opcode, int, VstIntPtr, void*, float)
    {
        return opcode == audioMasterVersion ? 2400 : 0;
    }

    class Instance
    {
    public:
        Instance()
        {
            if (const auto entry = BuiltPlugins::vst2EntryPoint())
                effect = entry (versionOnlyHost);

            if (effect != nullptr)
                dispatch (effOpen);
        }

        ~Instance()
        {
            if (effect == nullptr)
                return;

            if (running)
            {
                dispatch (effStopProcess);
                dispatch (effMainsChanged, 0, 0);
            }

            dispatch (effClose);
        }

        bool isValid() const    { return effect != nullptr; }
        AEffect& getEffect()    { return *effect; }

        VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        void start (float sampleRate, int maxBlockSize)
        {
            dispatch (effSetSampleRate, 0, 0, nullptr, sampleRate);
            dispatch (effSetBlockSize, 0, maxBlockSize);
            dispatch (effMainsChanged, 0, 1);
            dispatch (effStartProcess);
            running = true;
        }

        /** One stereo block, as most hosts call it: separate input and output buffers. */
        void process (float* inLeft, float* inRight, float* outLeft, float* outRight, int numSamples)
        {
            float* inputs[] = { inLeft, inRight };
            float* outputs[] = { outLeft, outRight };
            effect->processReplacing (effect, inputs, outputs, numSamples);
        }

        /** The chunk a host saves: the whole state (index 0, as in a project or an
            .fxb bank) or the current program's (index 1, as in an .fxp program). */
        std::string getChunk (bool program)
        {
            void* data = nullptr;
            const auto size = dispatch (effGetChunk, program ? 1 : 0, 0, &data);
            return data != nullptr && size > 0 ? std::string (static_cast<const char*> (data), (size_t) size) : std::string();
        }

        void setChunk (const std::string& bytes, bool program)
        {
            dispatch (effSetChunk, program ? 1 : 0, (VstIntPtr) bytes.size(), const_cast<char*> (bytes.data()));
        }

    private:
        AEffect* effect = nullptr;
        bool running = false;
    };
}
