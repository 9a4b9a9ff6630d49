/*
    Damaged and crafted states restored through the built binaries, as a host
    restoring a broken project or a crafted preset file hands them over: the VST3
    through IComponent::setState (JUCE's framing around our state: the 'VstW'
    header, the bank record, the private trailer, a .vstpreset's chunk list), the
    VST 2.4 plug-in through effSetChunk (a project's chunk, an .fxp program's, an
    .fxb bank's). Each case is its own test, so that a crash shows as that case.

    For every case: no crash and no read outside the data (this program is built in
    the sanitizer tree too), the plug-in keeps the last good state it had (or its
    defaults), and a good state loads after it.
*/

#include "BareVst2Host.h"
#include "BareVst3Host.h"
#include "VstStateFraming.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace VstStateFraming;

namespace
{
    // What the tests restore first and last, each a state a host would really keep.
    const std::string lastGoodBlob = BuiltPlugins::frameState ("<ONDRAVELL MIX=\"0.5\" WET=\"0.25\"/>");
    const std::string laterGoodBlob = BuiltPlugins::frameState ("<ONDRAVELL MIX=\"0.75\"/>");

    std::string withBytesAt (std::string bytes, std::size_t offsetFromEnd, const std::string& replacement)
    {
        bytes.replace (bytes.size() - offsetFromEnd, replacement.size(), replacement);
        return bytes;
    }

    /** The parts a case builds its bytes from: the VST3's own saved state after the
        last good restore, and its private block. */
    struct Vst3Parts
    {
        std::string saved;          // VstW + bank + blob + trailer, as getState wrote it
        std::string privateTree;    // the ValueTree inside the trailer

        std::string savedWithPrivateSize (std::uint64_t claimed) const
        {
            return withBytesAt (saved, privateDataMarkSize + 8, littleEndian (claimed, 8));
        }

        std::string savedWithPrivateTree (const std::string& tree) const
        {
            const auto chunk = lastGoodBlob + privateTrailer (tree);
            return frameAsVst3State (chunk);
        }
    };

    struct Vst3Case
    {
        const char* name;
        std::function<std::string (const Vst3Parts&)> make;
        bool sizedStream = true;
    };

    // What the test's listing shows of a case (CTest's names come from it).
    void PrintTo (const Vst3Case& testCase, std::ostream* out)     { *out << testCase.name; }

    // A tree as the wrapper reads it, whose children nest this deep.
    std::string deeplyNestedTree (int depth)
    {
        std::string tree = emptyTreeHeader ("JUCEPrivateData", 1);

        for (int i = 0; i < depth; ++i)
            tree += emptyTreeHeader ("a", 1);

        return tree;
    }

    const Vst3Case vst3Cases[] =
    {
        { "Empty",                       [] (const Vst3Parts&) { return std::string(); } },
        { "HeaderMagicOnly",             [] (const Vst3Parts&) { return std::string ("VstW"); } },
        { "HeaderWithoutVersion",        [] (const Vst3Parts&) { return std::string ("VstW") + bigEndian32 (8); } },
        { "HeaderLengthBeyondData",      [] (const Vst3Parts&) { return vstWHeader (0x7ffffff0) + bankRecord (64); } },
        { "HeaderLengthWrapsToZero",     [] (const Vst3Parts&) { return vstWHeader (0xfffffff8); } },
        { "BankRecordCut",               [] (const Vst3Parts&) { return vstWHeader() + bankRecord (318).substr (0, 40); } },
        { "BankRecordAloneAndShort",     [] (const Vst3Parts&) { return bankRecord (318).substr (0, 100); } },
        { "ChunkSizeNegative",           [] (const Vst3Parts&) { return vstWHeader() + bankRecord (0x80000000u) + lastGoodBlob; } },
        { "ChunkSizeBeyondData",         [] (const Vst3Parts&) { return vstWHeader() + bankRecord (0x7fffffff) + lastGoodBlob; } },
        { "StateCut",                    [] (const Vst3Parts& p) { return p.saved.substr (0, vstWHeaderSize + bankRecordSize + 100); } },
        { "PrivateSizeHuge",             [] (const Vst3Parts& p) { return p.savedWithPrivateSize (0x7fffffffffffffffull); } },
        { "PrivateSizeJustBeyondData",   [] (const Vst3Parts& p) { return p.savedWithPrivateSize (p.saved.size() - vstWHeaderSize - bankRecordSize); } },
        { "PrivateTreeClaimsHugeChildCount",
                                         [] (const Vst3Parts& p) { return p.savedWithPrivateTree (p.privateTree.substr (0, p.privateTree.size() - 1)
                                                                                                  + compressedInt (0x7fffffff)); } },
        { "PrivateTreeNestedDeep",       [] (const Vst3Parts& p) { return p.savedWithPrivateTree (deeplyNestedTree (300000)); } },
        { "PresetListBeyondData",        [] (const Vst3Parts&) { return "VST3" + littleEndian (1, 4) + std::string (32, 'A') + littleEndian (1u << 20, 8); } },
        { "PresetChunkOffsetWrapsBack",  [] (const Vst3Parts& p)
                                         {
                                             auto preset = vstPreset (p.saved, BuiltPlugins::replacementClassIdDigits (false));
                                             const auto comp = preset.rfind ("Comp");
                                             preset.replace (comp + 4, 16, littleEndian (~0ull - 4095, 8) + littleEndian (4096 + 20, 8));
                                             return preset;
                                         } },
        { "PresetCutInItsList",          [] (const Vst3Parts& p)
                                         {
                                             const auto preset = vstPreset (p.saved, BuiltPlugins::replacementClassIdDigits (false));
                                             return preset.substr (0, preset.size() - 12);
                                         } },
        { "StateCutFromAStreamOfUnknownSize",
                                         [] (const Vst3Parts& p) { return p.saved.substr (0, p.saved.size() / 2); }, false },
    };

    //==============================================================================
    class Vst3StateRestore  : public ::testing::TestWithParam<Vst3Case> {};

    std::string chunkOf (const std::string& vst3State)
    {
        return vst3State.size() > vstWHeaderSize + bankRecordSize ? vst3State.substr (vstWHeaderSize + bankRecordSize) : std::string();
    }
}

TEST_P (Vst3StateRestore, KeepsTheLastGoodStateAndLoadsTheNext)
{
    auto* factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary();

    BareVst3::Instance instance (*factory);
    ASSERT_TRUE (instance.isValid());
    const auto defaults = instance.getState();

    ASSERT_EQ (instance.setState (frameAsVst3State (lastGoodBlob)), BareVst3::kResultTrue);

    Vst3Parts parts;
    parts.saved = instance.getState();
    ASSERT_NE (parts.saved, defaults);

    // The trailer's size field, just before its mark, tells where the tree starts.
    std::uint64_t privateSize = 0;

    for (int i = 0; i < 8; ++i)
        privateSize |= (std::uint64_t) (std::uint8_t) parts.saved[parts.saved.size() - privateDataMarkSize - 8 + (size_t) i] << (8 * i);

    ASSERT_LT (privateSize, 64u);
    parts.privateTree = parts.saved.substr (parts.saved.size() - privateDataMarkSize - 8 - privateSize, privateSize);
    ASSERT_EQ (parts.privateTree.substr (0, 16), std::string ("JUCEPrivateData", 16)) << "the tree's type, with its zero byte";

    const auto& testCase = GetParam();
    instance.setState (testCase.make (parts), testCase.sizedStream);

    const auto afterDamage = instance.getState();
    EXPECT_TRUE (afterDamage == parts.saved || afterDamage == defaults)
        << "neither the last good state nor the defaults: " << chunkOf (afterDamage);

    ASSERT_EQ (instance.setState (frameAsVst3State (laterGoodBlob)), BareVst3::kResultTrue);
    EXPECT_NE (instance.getState().find ("MIX=\"0.75\""), std::string::npos) << chunkOf (instance.getState());
}

INSTANTIATE_TEST_SUITE_P (DamagedStates, Vst3StateRestore, ::testing::ValuesIn (vst3Cases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// The wrapper keeps its bypass in the trailer: a state saved bypassed comes back
// bypassed in another instance, byte for byte.
TEST (Vst3StateRestore, BringsBackTheWrappersBypass)
{
    auto* factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary();

    BareVst3::Instance bypassed (*factory), other (*factory);
    ASSERT_TRUE (bypassed.isValid() && other.isValid());
    ASSERT_TRUE (bypassed.start (48000.0, 64));

    float left[64] = {}, right[64] = {};
    bypassed.inputChanges.add (bypassed.getBypassId(), 0, 1.0);
    bypassed.process (left, right, 64);

    const auto saved = bypassed.getState();
    ASSERT_NE (saved, other.getState());

    ASSERT_EQ (other.setState (saved), BareVst3::kResultTrue);
    EXPECT_EQ (other.getState(), saved);
    EXPECT_EQ (other.getController().getParamNormalized (other.getBypassId()), 1.0);
}

//==============================================================================
namespace
{
    struct Vst2Case
    {
        const char* name;
        std::function<std::string()> make;
        bool program;   // as from an .fxp (the current program's chunk), else a project's or an .fxb's
    };

    void PrintTo (const Vst2Case& testCase, std::ostream* out)     { *out << testCase.name; }

    std::string blobWithLength (std::uint32_t length)
    {
        auto blob = lastGoodBlob;
        blob.replace (4, 4, littleEndian (length, 4));
        return blob;
    }

    const Vst2Case vst2Cases[] =
    {
        { "BankMagicOnly",               [] { return std::string ("VC2!"); },                                false },
        { "BankCut",                     [] { return lastGoodBlob.substr (0, lastGoodBlob.size() / 2); },    false },
        { "BankLengthBeyondData",        [] { return blobWithLength (0x7fffffff); },                         false },
        { "BankLengthNegative",          [] { return blobWithLength (0x80000000u); },                        false },
        { "BankTextUnterminated",        [] { return lastGoodBlob.substr (0, lastGoodBlob.size() - 1); },    false },
        { "BankInTheVst3Framing",        [] { return frameAsVst3State (lastGoodBlob); },                     false },
        { "ProgramMagicOnly",            [] { return std::string ("VC2!"); },                                true },
        { "ProgramCut",                  [] { return lastGoodBlob.substr (0, 12); },                         true },
        { "ProgramLengthBeyondData",     [] { return blobWithLength (0xfffffff0u); },                        true },
        { "ProgramNotUtf8",              [] { return BuiltPlugins::frameState ("<ONDRAVELL MIX=\"\xf0\x80\"/>\xff"); }, true },
    };

    class Vst2StateRestore  : public ::testing::TestWithParam<Vst2Case> {};
}

TEST_P (Vst2StateRestore, KeepsTheLastGoodStateAndLoadsTheNext)
{
    BareVst2::Instance instance;
    ASSERT_TRUE (instance.isValid()) << "cannot load " << BuiltPlugins::vst2Plugin() << ": " << dlerror();

    const auto defaults = instance.getChunk (false);
    instance.setChunk (lastGoodBlob, false);
    const auto lastGood = instance.getChunk (false);
    ASSERT_NE (lastGood, defaults);

    const auto& testCase = GetParam();
    instance.setChunk (testCase.make(), testCase.program);

    const auto afterDamage = instance.getChunk (false);
    EXPECT_TRUE (afterDamage == lastGood || afterDamage == defaults) << afterDamage;

    instance.setChunk (laterGoodBlob, testCase.program);
    EXPECT_NE (instance.getChunk (false).find ("MIX=\"0.75\""), std::string::npos) << instance.getChunk (false);
}

INSTANTIATE_TEST_SUITE_P (DamagedStates, Vst2StateRestore, ::testing::ValuesIn (vst2Cases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
