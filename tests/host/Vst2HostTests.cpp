/*
    A VST 2 host of our own: it dlopens the built plug-in, creates effects
    through VSTPluginMain and asks them what a VST 2.4 host asks. The opcodes
    and records come from Debian's fst headers, through the project's layer.
*/

#include "BuiltVst2Plugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
    // Packs four characters into one integer, the first in the top byte: "OdVl" gives 0x4F64566C.
    // The reference to an array of five takes only a literal of four characters and its
    // terminator. Going through unsigned char keeps a character above 0x7F from sign-extending
    // over its neighbours, and the shifts stay unsigned.
    constexpr VstInt32 fourCC (const char (&code)[5])
    {
        return (VstInt32) (((std::uint32_t) (unsigned char) code[0] << 24)
                         | ((std::uint32_t) (unsigned char) code[1] << 16)
                         | ((std::uint32_t) (unsigned char) code[2] << 8)
                         |  (std::uint32_t) (unsigned char) code[3]);
    }

    // What the host callback has been told since the last reset.
    std::atomic<int> automateCalls { 0 };
    // Counted per index, so that a test can tell that each parameter was reported and not just
    // that some were. The callback gets no pointer to the fixture, hence the file-level state.
    std::array<std::atomic<int>, BuiltPlugins::numParameters> automatedParameters {};

    // Call this just before the action under test, so that reports made by the set-up don't count
    // towards it.
    void resetHostRecord()
    {
        automateCalls = 0;

        for (auto& count : automatedParameters)
            count = 0;
    }

    // The host side of a VST 2.4 conversation. The version must be answered, or no effect is
    // created; automation reports are only counted, and every other request gets 0.
    VstIntPtr answeringHost (AEffect*, int opcode, int index, VstIntPtr, void* const, float)
    {
        switch (opcode)
        {
            case audioMasterVersion:
                return 2400;

            case audioMasterAutomate:
                ++automateCalls;

                // The index comes from the plug-in. One out of range still raises the total but
                // must not write past the array.
                if (index >= 0 && index < BuiltPlugins::numParameters)
                    ++automatedParameters[(size_t) index];

                return 0;

            default:
                return 0;
        }
    }

    VstIntPtr silentHost (AEffect*, int, int, VstIntPtr, void* const, float)
    {
        return 0;
    }

    //==============================================================================
    class Vst2Host  : public ::testing::Test
    {
    protected:
        // An ASSERT that fails here skips the test body but not TearDown, which is why effect
        // starts out null.
        void SetUp() override
        {
            const auto entry = BuiltPlugins::vst2EntryPoint();
            ASSERT_NE (entry, nullptr) << "cannot load " << BuiltPlugins::vst2Plugin() << ": " << BuiltPlugins::libraryLoadError();

            effect = entry (answeringHost);
            ASSERT_NE (effect, nullptr);

            // Open comes before anything else is asked, and the record is cleared after it, so
            // that whatever the plug-in reports while opening is dropped.
            dispatch (effOpen);
            resetHostRecord();
        }

        void TearDown() override
        {
            // The effect is gone after effClose; nothing may use the pointer from here on.
            if (effect != nullptr)
                dispatch (effClose);
        }

        // The effect is a C record whose functions take it as their first argument. Needs an
        // effect, so it is usable only once SetUp has got past its checks.
        VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
        {
            return effect->dispatcher (effect, opcode, index, value, ptr, opt);
        }

        // Asks for a string into a buffer filled with a marker, so that writing
        // past the allowed length shows.
        struct StringAnswer
        {
            VstIntPtr result = 0;
            std::string text;
            // One past the last byte that differs from the marker, so terminator and padding are
            // included: "Ondravell" with its terminator alone counts 10.
            size_t bytesTouched = 0;
        };

        // The buffer is far longer than the lengths the tests allow, so an overlong answer lands
        // inside it and is measured instead of corrupting the stack. If the plug-in writes
        // nothing, bytesTouched is 0 and the text is 512 marker characters, which no expected
        // string matches.
        StringAnswer askString (int opcode, int index = 0)
        {
            std::array<char, 512> buffer;
            buffer.fill ('\x7f');

            StringAnswer answer;
            answer.result = dispatch (opcode, index, 0, buffer.data());

            const auto terminator = std::find (buffer.begin(), buffer.end(), '\0');
            answer.text.assign (buffer.begin(), terminator);

            // Searches from the back. With index 9 the last byte written, the reverse iterator
            // stands 502 steps in, and 512 - 502 gives 10.
            const auto lastTouched = std::find_if (buffer.rbegin(), buffer.rend(), [] (char c) { return c != '\x7f'; });
            answer.bytesTouched = (size_t) (buffer.rend() - lastTouched);
            return answer;
        }

        // Index 0 asks for the bank, 1 for the program. The plug-in points data at memory of its
        // own, so the bytes are copied out before another call can change them. No data or no size
        // gives an empty string.
        std::string chunk (int index)
        {
            void* data = nullptr;
            const auto size = dispatch (effGetChunk, index, 0, &data);

            if (data == nullptr || size <= 0)
                return {};

            return std::string (static_cast<const char*> (data), (size_t) size);
        }

        // Taken by value because the dispatcher wants a mutable pointer; the copy lives until the
        // call returns.
        void setChunk (std::string blob, int index = 0)
        {
            dispatch (effSetChunk, index, (VstIntPtr) blob.size(), blob.data());
        }

        AEffect* effect = nullptr;
    };
}

//==============================================================================
TEST (Vst2EntryPoint, CreatesNothingWhenTheHostDoesNotAnswerTheVersionQuery)
{
    const auto entry = BuiltPlugins::vst2EntryPoint();
    ASSERT_NE (entry, nullptr);

    EXPECT_EQ (entry (silentHost), nullptr);
}

TEST_F (Vst2Host, EffectRecordDescribesTheEffect)
{
    EXPECT_EQ (effect->magic, kEffectMagic);
    EXPECT_EQ (effect->numPrograms, 1);
    EXPECT_EQ (effect->numParams, BuiltPlugins::numParameters);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    // No latency is reported, so a host has no delay to compensate.
    EXPECT_EQ (effect->initialDelay, 0);
    EXPECT_EQ (effect->uniqueID, fourCC ("OdVl"));
    EXPECT_EQ (effect->version, 100);
    EXPECT_NE (effect->processReplacing, nullptr);

    // Has editor, replacing, programs as chunks; no synth, no double precision. No
    // "no sound in stop" either: the rattle and the reverb ring on after the input stops.
    EXPECT_EQ (effect->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks);
    EXPECT_EQ (effect->flags & (effFlagsIsSynth | effFlagsCanDoubleReplacing), 0);
}

TEST_F (Vst2Host, DispatcherAnswersTheIdentityQueries)
{
    struct Case { int opcode; VstIntPtr expected; const char* what; };

    const Case cases[] =
    {
        { effGetVendorVersion, ONDRAVELL_VERSION_CODE, "vendor version (JUCE 7 reports the hex version code)" },
        { effGetPlugCategory,  1,       "category: effect" },
        { effGetVstVersion,    2400,    "VST version" },
        { effGetProgram,       0,       "current program" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (dispatch (c.opcode), c.expected) << c.what;

    // The tail in samples at the wrapper's rate before a host sets one (44.1 kHz): about
    // 1.5 s at the defaults. fst numbers this opcode with a placeholder of its own, so
    // only a host built on fst asks it this way.
    const auto tailSeconds = (double) dispatch (effGetTailSize) / 44100.0;
    // At 44.1 kHz the accepted range is 44100 to 110250 samples, so an answer of 0 or 1 fails.
    EXPECT_GT (tailSeconds, 1.0);
    EXPECT_LT (tailSeconds, 2.5);

    struct TextCase { int opcode; const char* expected; };

    const TextCase texts[] =
    {
        { effGetEffectName,    "Ondravell" },
        { effGetProductString, "Ondravell" },
        { effGetVendorString,  "Halvenbrook" },
    };

    for (const auto& t : texts)
    {
        const auto answer = askString (t.opcode);
        EXPECT_EQ (answer.result, 1) << t.expected;
        EXPECT_EQ (answer.text, t.expected);
        EXPECT_LE (answer.bytesTouched, 65u) << "at most 64 characters and the terminator";
    }

    EXPECT_EQ (askString (effGetProgramName).text, "");
    EXPECT_EQ (askString (effGetProgramNameIndexed, 0).text, "");
}

TEST_F (Vst2Host, ParametersShowNamesLabelsAndTextsWithinTheirLengths)
{
    for (int i = 0; i < BuiltPlugins::numParameters; ++i)
    {
        const auto& facts = BuiltPlugins::parameters[(size_t) i];
        SCOPED_TRACE (facts.id);

        const auto name = askString (effGetParamName, i);
        EXPECT_EQ (name.text, facts.name);
        EXPECT_LE (name.bytesTouched, 33u) << "JUCE 7 allows names of 32 characters";

        const auto label = askString (effGetParamLabel, i);
        EXPECT_EQ (label.text, facts.label);
        EXPECT_LE (label.bytesTouched, 25u);

        const auto display = askString (effGetParamDisplay, i);
        EXPECT_EQ (display.text, facts.initialText);
        EXPECT_LE (display.bytesTouched, 25u);
    }
}

// In canDo answers 1 means yes, -1 means no and 0 means don't know, so an unknown query must give
// 0 and not -1.
TEST_F (Vst2Host, CanDoAnswers)
{
    struct Case { const char* query; VstIntPtr expected; };

    const Case cases[] =
    {
        { "receiveVstEvents",      -1 },
        { "receiveVstMidiEvent",   -1 },
        { "receiveVstMidiEvents",  -1 },
        { "sendVstEvents",         -1 },
        { "sendVstMidiEvent",      -1 },
        { "sendVstMidiEvents",     -1 },
        { "receiveVstTimeInfo",     1 },
        { "conformsToWindowRules",  1 },
        { "bypass",                 1 },
        { "openCloseAnyThread",    -1 },
        { "MPE",                    0 },
        { "offline",                0 },
        { "somethingElse",          0 },
    };

    for (const auto& c : cases)
    {
        std::string query (c.query);
        EXPECT_EQ (dispatch (effCanDo, 0, 0, query.data()), c.expected) << c.query;
    }
}

// With a single program, bank and program hold the same state, and an effect just opened must give
// the fresh one for both.
TEST_F (Vst2Host, ChunkIsTheSavedState)
{
    EXPECT_EQ (chunk (0), BuiltPlugins::freshState()) << "bank chunk";
    EXPECT_EQ (chunk (1), BuiltPlugins::freshState()) << "program chunk";
}

TEST_F (Vst2Host, SettingTheChunkRestoresEveryParameterAndTellsTheHost)
{
    constexpr int mix = 7, gain = 11;
    // Both values differ from the defaults, so the restore has something to undo; the ASSERT below
    // proves that the state really changed.
    effect->setParameter (effect, mix, 0.75f);
    effect->setParameter (effect, gain, 0.25f);
    ASSERT_NE (chunk (0), BuiltPlugins::freshState());
    resetHostRecord();

    setChunk (BuiltPlugins::freshState());

    EXPECT_FLOAT_EQ (effect->getParameter (effect, mix), 0.1f);
    // GAIN spans -12 to +12 dB, so 13/24 is (1 + 12) / 24, a default of +1 dB.
    EXPECT_FLOAT_EQ (effect->getParameter (effect, gain), 13.0f / 24.0f);
    EXPECT_EQ (chunk (0), BuiltPlugins::freshState());

    // Only two parameters had moved, yet each one must be reported at least once, including those
    // whose value stays the same.
    for (size_t i = 0; i < automatedParameters.size(); ++i)
        EXPECT_GE (automatedParameters[i].load(), 1) << "parameter " << i << " not reported to the host";
}

TEST_F (Vst2Host, ChunkWithOneAttributeChangesOnlyThatParameter)
{
    setChunk (BuiltPlugins::frameState ("<ONDRAVELL MIX=\"0.5\"/>"));

    for (int i = 0; i < BuiltPlugins::numParameters; ++i)
    {
        // Index 7 is MIX, the one attribute in the chunk.
        if (i == 7)
            EXPECT_FLOAT_EQ (effect->getParameter (effect, i), 0.5f);
        else
            EXPECT_EQ (askString (effGetParamDisplay, i).text, BuiltPlugins::parameters[(size_t) i].initialText) << i;
    }
}

TEST_F (Vst2Host, UnreadableChunkChangesNothing)
{
    // The length is passed because the text holds zero bytes; without it the string would end
    // after four characters.
    setChunk (std::string ("VC2!\0\0\0\0", 8));
    setChunk ("not a state at all, just text");

    EXPECT_EQ (chunk (0), BuiltPlugins::freshState());
}

TEST_F (Vst2Host, VendorSpecificFuidQueryAnswersTheVst3ComponentClassId)
{
    const auto expected = BuiltPlugins::replacementClassId (false);

    for (const auto* selector : { "stCA", "stCa" })
    {
        std::array<std::uint8_t, 16> fuid {};
        // The same packing as fourCC, written out because a const char* from the loop can't bind
        // to its array parameter.
        const auto index = (int) ((std::uint32_t) (unsigned char) selector[0] << 24
                                | (std::uint32_t) (unsigned char) selector[1] << 16
                                | (std::uint32_t) (unsigned char) selector[2] << 8
                                | (std::uint32_t) (unsigned char) selector[3]);

        EXPECT_EQ (dispatch (effVendorSpecific, index, fourCC ("FUID"), fuid.data()), 1) << selector;
        EXPECT_EQ (fuid, expected) << selector;
    }

    std::array<std::uint8_t, 16> untouched {};
    // The right index with another value must be refused: the answer is 0 and the buffer stays as
    // it was.
    EXPECT_EQ (dispatch (effVendorSpecific, fourCC ("stCA"), fourCC ("XXXX"), untouched.data()), 0);
    EXPECT_EQ (untouched, (std::array<std::uint8_t, 16> {}));
}

TEST_F (Vst2Host, ProcessesStereoBlocksInPlace)
{
    constexpr int blockSize = 256;
    // Rate and block size are set while the effect is still off; effMainsChanged with 1 then
    // switches it on, before the first block.
    dispatch (effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (effSetBlockSize, 0, blockSize);
    dispatch (effMainsChanged, 0, 1);

    std::vector<float> left (blockSize), right (blockSize);
    // The same pointers serve as inputs and outputs, so each block's output overwrites its input.
    float* channels[] = { left.data(), right.data() };
    double energy = 0.0;

    for (int block = 0; block < 8; ++block)
    {
        // Refilled for every block, since the last output is still in the buffers. Only the first
        // 32 samples of block 0 carry signal; the other seven blocks feed silence.
        for (int i = 0; i < blockSize; ++i)
            left[(size_t) i] = right[(size_t) i] = (block == 0 && i < 32) ? 0.8f : 0.0f;

        effect->processReplacing (effect, channels, channels, blockSize);

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
            energy += (double) left[(size_t) i] * left[(size_t) i] + (double) right[(size_t) i] * right[(size_t) i];
        }
    }

    dispatch (effMainsChanged, 0, 0);
    EXPECT_GT (energy, 0.0);
}
