/*
    The built VST3 bundle seen through the bare VST3 interfaces, the way a
    host that is not built on JUCE sees it: the factory, its two classes and
    their ids, the bus arrangements, units and the stored state.
*/

#include "BuiltPlugins.h"

// The same settings under which JUCE compiles the SDK sources this executable links.
#undef DEVELOPMENT
#define DEVELOPMENT 0

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <pluginterfaces/vst/vsttypes.h>
#include <public.sdk/source/common/memorystream.h>

#include "BuiltVst3Plugin.h"
#include "VstStateFraming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg;
using VstStateFraming::frameAsVst3State;
using VstStateFraming::vstWHeaderSize;
using VstStateFraming::bankRecordSize;

namespace
{
    // Narrows each UTF-16 unit to one char and stops at the terminating zero, so the text must be
    // terminated and plain ASCII. A unit such as 0x2126 would come out as 0x26, '&'.
    std::string toAscii (const Vst::TChar* text)
    {
        std::string result;

        for (; *text != 0; ++text)
            result.push_back ((char) *text);

        return result;
    }

    // Spells a class id as 32 upper-case hex digits in reading order. The bytes may lie in a
    // different order in memory, so each position i is mapped through classIdByteInMemory before
    // it is read.
    std::string toDigits (const TUID id)
    {
        std::string digits;
        // Two digits and the terminating zero that snprintf writes.
        char pair[3] = {};

        for (int i = 0; i < 16; ++i)
        {
            // The cast to an unsigned byte comes first because TUID holds plain chars: where char
            // is signed, 0x9A would widen to FFFFFF9A and the three-byte buffer would keep "FF"
            // instead of "9A".
            std::snprintf (pair, sizeof (pair), "%02X", (unsigned) (std::uint8_t) id[BuiltPlugins::classIdByteInMemory ((size_t) i)]);
            digits += pair;
        }

        return digits;
    }

    // Gives a null pointer both for a null object and for an interface the object does not
    // support, so callers need only one check.
    template <typename Interface>
    IPtr<Interface> queryFrom (FUnknown* object)
    {
        Interface* result = nullptr;

        if (object == nullptr || object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
            return {};

        // A successful queryInterface has already added a reference for the caller. owned() takes
        // that reference over without adding another, so the IPtr's release balances it.
        return owned (result);
    }

    // As with queryFrom, the new object arrives with one reference, which the returned IPtr takes
    // over. A class id the factory does not know, such as the zeroed one findClasses leaves for a
    // missing class, ends in a null pointer.
    template <typename Interface>
    IPtr<Interface> createFromFactory (const TUID classId)
    {
        Interface* result = nullptr;

        if (BuiltPlugins::vst3Factory()->createInstance (classId, Interface::iid, reinterpret_cast<void**> (&result)) != kResultOk)
            return {};

        return owned (result);
    }

    struct ClassInfos
    {
        PClassInfo2 component {}, controller {};
    };

    // Tells the classes apart by category rather than by index, so the factory may list them in
    // either order. An entry whose category does not turn up stays zeroed, with empty strings, and
    // fails the callers' checks.
    ClassInfos findClasses()
    {
        ClassInfos infos;
        auto factory2 = queryFrom<IPluginFactory2> (BuiltPlugins::vst3Factory());

        if (factory2 == nullptr)
            return infos;

        for (int32 i = 0; i < factory2->countClasses(); ++i)
        {
            PClassInfo2 info {};
            factory2->getClassInfo2 (i, &info);

            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
                infos.component = info;
            else if (std::strcmp (info.category, kVstComponentControllerClass) == 0)
                infos.controller = info;
        }

        return infos;
    }

    // The bytes the component saves, or an empty string when getState fails. The length is passed
    // explicitly because the state holds zero bytes, at which a C string would end.
    std::string componentState (Vst::IComponent& component)
    {
        auto stream = owned (new MemoryStream());

        if (component.getState (stream) != kResultOk)
            return {};

        return std::string (stream->getData(), (size_t) stream->getSize());
    }

    // Hands the bytes over as a stream and returns the component's own answer, so that the tests
    // can check it.
    tresult restoreState (Vst::IComponent& component, const std::string& bytes)
    {
        auto stream = owned (new MemoryStream());
        int32 written = 0;
        stream->write (const_cast<char*> (bytes.data()), (int32) bytes.size(), &written);
        // Writing leaves the stream's position behind the last byte. Without going back to the
        // start, the component would find nothing left to read.
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        return component.setState (stream);
    }

    // Reads four bytes, most significant first: 4f 64 56 6c gives 0x4f64566c. The caller must make
    // sure that offset + 3 lies inside the string. Each byte becomes unsigned before it is
    // widened, so that one of 0x80 or more does not spread its sign over the higher bits.
    std::uint32_t bigEndianAt (const std::string& bytes, size_t offset)
    {
        return (std::uint32_t) (std::uint8_t) bytes[offset] << 24
             | (std::uint32_t) (std::uint8_t) bytes[offset + 1] << 16
             | (std::uint32_t) (std::uint8_t) bytes[offset + 2] << 8
             | (std::uint32_t) (std::uint8_t) bytes[offset + 3];
    }

    //==============================================================================
    class Vst3Component  : public ::testing::Test
    {
    protected:
        // Each test gets its own initialized component. When an assertion fails here, GoogleTest
        // skips the test's body but still runs TearDown, which therefore has to cope with a null
        // component.
        void SetUp() override
        {
            ASSERT_NE (BuiltPlugins::vst3Factory(), nullptr) << "cannot load " << BuiltPlugins::vst3Binary();

            classes = findClasses();
            component = createFromFactory<Vst::IComponent> (classes.component.cid);
            ASSERT_NE (component, nullptr);
            ASSERT_EQ (component->initialize (nullptr), kResultOk);

            processor = queryFrom<Vst::IAudioProcessor> (component);
            ASSERT_NE (processor, nullptr);
        }

        // Lets go of the processor interface before terminate(), so that the fixture no longer
        // holds it on a component that has shut down. The component's last reference goes with the
        // fixture itself.
        void TearDown() override
        {
            processor = nullptr;

            if (component != nullptr)
                component->terminate();
        }

        ClassInfos classes;
        IPtr<Vst::IComponent> component;
        IPtr<Vst::IAudioProcessor> processor;
    };
}

//==============================================================================
TEST (Vst3Factory, DescribesTheMaker)
{
    auto* factory = BuiltPlugins::vst3Factory();
    ASSERT_NE (factory, nullptr) << "cannot load " << BuiltPlugins::vst3Binary();

    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Halvenbrook");
    EXPECT_STREQ (info.url, "");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16) << "Unicode only";
    EXPECT_EQ (factory->countClasses(), 2);
}

TEST (Vst3Factory, OffersTheComponentAndTheControllerClasses)
{
    ASSERT_NE (BuiltPlugins::vst3Factory(), nullptr);
    const auto classes = findClasses();

    // Both classes must carry the same description; only their categories and ids differ, and
    // those are checked separately. The trace names the category of the class that fails.
    for (const auto* info : { &classes.component, &classes.controller })
    {
        SCOPED_TRACE (info->category);
        EXPECT_STREQ (info->name, "Ondravell");
        EXPECT_EQ (info->cardinality, PClassInfo::kManyInstances);
        // The number beside the SDK's constant pins the value itself, 0x7fffffff, so a changed
        // constant would show here although the line above still passed.
        EXPECT_EQ (info->cardinality, 2147483647);
        EXPECT_EQ (info->classFlags, 0u);
        EXPECT_STREQ (info->subCategories, "Fx");
        EXPECT_STREQ (info->vendor, "Halvenbrook");
        EXPECT_STREQ (info->version, ONDRAVELL_VERSION);
        EXPECT_STREQ (info->sdkVersion, kVstVersionString) << "the SDK that JUCE bundles";
    }

    // Spelled out instead of using the SDK's constants, by which findClasses sorted the entries,
    // so that the strings a host compares are pinned too.
    EXPECT_STREQ (classes.component.category, "Audio Module Class");
    EXPECT_STREQ (classes.controller.category, "Component Controller Class");
}

TEST (Vst3Factory, ClassIdsAreTheOnesThatReplaceTheVst2Build)
{
    ASSERT_NE (BuiltPlugins::vst3Factory(), nullptr);
    const auto classes = findClasses();

    const auto componentDigits = toDigits (classes.component.cid);
    const auto controllerDigits = toDigits (classes.controller.cid);

    // The argument chooses the id: false for the component, true for the controller.
    EXPECT_EQ (componentDigits, BuiltPlugins::replacementClassIdDigits (false));
    EXPECT_EQ (controllerDigits, BuiltPlugins::replacementClassIdDigits (true));

    // Only the fifth and sixth digits tell the two apart: 'T' against 'E'.
    EXPECT_EQ (componentDigits.substr (4, 2), "54");
    EXPECT_EQ (controllerDigits.substr (4, 2), "45");
    // Cuts digits 4 and 5 out of both ids and compares the remaining 30.
    EXPECT_EQ (componentDigits.substr (0, 4) + componentDigits.substr (6),
               controllerDigits.substr (0, 4) + controllerDigits.substr (6));
}

TEST_F (Vst3Component, NewInstanceStartsStereoToStereo)
{
    // Both start at 0, which is not stereo, so a call that left them untouched could not pass as a
    // stereo answer.
    Vst::SpeakerArrangement input = 0, output = 0;
    ASSERT_EQ (processor->getBusArrangement (Vst::kInput, 0, input), kResultOk);
    ASSERT_EQ (processor->getBusArrangement (Vst::kOutput, 0, output), kResultOk);

    EXPECT_EQ (input, Vst::SpeakerArr::kStereo);
    EXPECT_EQ (output, Vst::SpeakerArr::kStereo);
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kEvent, Vst::kInput), 0);
}

TEST_F (Vst3Component, ReportsTheTailOfTheRattleAndTheReverb)
{
    constexpr double sampleRate = 48000.0;
    Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, 512, sampleRate };
    // The tail is reported in samples, so the rate has to be set before it is asked for. At 48000
    // Hz the bounds below stand for 48000 and 120000 samples, and 1.5 s would be 72000.
    ASSERT_EQ (processor->setupProcessing (setup), kResultOk);

    // At the defaults: the response, the release and the small reverb's decay, about 1.5 s.
    const auto tailSeconds = (double) processor->getTailSamples() / sampleRate;
    EXPECT_GT (tailSeconds, 1.0);
    EXPECT_LT (tailSeconds, 2.5);
}

TEST_F (Vst3Component, AcceptsOnlyTheTwoChannelConfigurations)
{
    using namespace Vst::SpeakerArr;

    struct Case { Vst::SpeakerArrangement input, output; tresult expected; const char* what; };

    // The order matters: every request runs on the same component, and mono to mono is the last
    // one accepted, which is why the checks after the loop expect mono.
    const Case cases[] =
    {
        { kStereo,   kStereo,   kResultTrue,  "stereo to stereo" },
        { kMono,     kMono,     kResultTrue,  "mono to mono" },
        { kMono,     kStereo,   kResultFalse, "mono to stereo" },
        { kStereo,   kMono,     kResultFalse, "stereo to mono" },
        { k51,       k51,       kResultFalse, "5.1 to 5.1" },
    };

    // Reads the layout back from the processor, since the result of setBusArrangements alone does
    // not show what is in force.
    const auto expectLayout = [this] (Vst::SpeakerArrangement expectedInput, Vst::SpeakerArrangement expectedOutput, const char* what)
    {
        Vst::SpeakerArrangement input = 0, output = 0;
        processor->getBusArrangement (Vst::kInput, 0, input);
        processor->getBusArrangement (Vst::kOutput, 0, output);
        EXPECT_EQ (input, expectedInput) << what;
        EXPECT_EQ (output, expectedOutput) << what;
    };

    for (const auto& c : cases)
    {
        Vst::SpeakerArrangement inputs[] = { c.input };
        Vst::SpeakerArrangement outputs[] = { c.output };
        EXPECT_EQ (processor->setBusArrangements (inputs, 1, outputs, 1), c.expected) << c.what;

        if (c.expected == kResultTrue)
            expectLayout (c.input, c.output, c.what);
    }

    // A refused request leaves the last accepted layout in place.
    expectLayout (kMono, kMono, "after the refused requests");

    // More buses than the one each way are not taken. JUCE 7.0.5 answers this
    // request with `false`, which reads as kResultOk; the layout stays as it was.
    Vst::SpeakerArrangement twoStereo[] = { kStereo, kStereo };
    // The result is left unchecked on purpose; the layout and the bus counts below decide.
    processor->setBusArrangements (twoStereo, 2, twoStereo, 2);
    expectLayout (kMono, kMono, "after asking for two buses each way");
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kInput), 1);
    EXPECT_EQ (component->getBusCount (Vst::kAudio, Vst::kOutput), 1);
}

TEST_F (Vst3Component, HasOneRootUnitWithTheFactoryPresets)
{
    auto units = queryFrom<Vst::IUnitInfo> (component);
    ASSERT_NE (units, nullptr);

    ASSERT_EQ (units->getUnitCount(), 1);
    Vst::UnitInfo unit {};
    ASSERT_EQ (units->getUnitInfo (0, unit), kResultTrue);
    EXPECT_EQ (unit.id, Vst::kRootUnitId);
    EXPECT_EQ (toAscii (unit.name), "Root Unit");

    ASSERT_EQ (units->getProgramListCount(), 1);
    Vst::ProgramListInfo list {};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultTrue);
    EXPECT_EQ (toAscii (list.name), "Factory Presets");
    EXPECT_EQ (list.programCount, 1);
    // The unit points to its program list by id, so the two must agree for a host to find the
    // presets of the root unit.
    EXPECT_EQ (unit.programListId, list.id);

    Vst::String128 programName {};
    ASSERT_EQ (units->getProgramName (list.id, 0, programName), kResultTrue);
    // The list has a single program, at index 0, and its name is empty although the call succeeds.
    EXPECT_EQ (toAscii (programName), "");
}

// Takes a fresh instance's state apart from the front: the 16-byte header, the 160-byte bank
// record, then the chunk, whose start must equal the plug-in's own fresh state byte for byte.
TEST_F (Vst3Component, StateIsTheSavedStateInsideTheWrappersFrame)
{
    const auto bytes = componentState (*component);
    const auto blob = BuiltPlugins::freshState();
    const std::string trailerMark ("JUCEPrivateData");

    // An assertion rather than an expectation, because the fixed offsets read below are inside the
    // string only if it is at least this long.
    ASSERT_GT (bytes.size(), vstWHeaderSize + bankRecordSize + blob.size() + trailerMark.size());

    EXPECT_EQ (bytes.substr (0, 4), "VstW");
    // The header is four 32-bit words, and the bypass is the last of them, at offset 12.
    EXPECT_EQ (bigEndianAt (bytes, 12), 0u) << "not bypassed";

    const auto bank = vstWHeaderSize;
    EXPECT_EQ (bytes.substr (bank, 4), "CcnK");
    EXPECT_EQ (bytes.substr (bank + 8, 4), "FBCh");
    EXPECT_EQ (bigEndianAt (bytes, bank + 16), 0x4f64566cu) << "'OdVl'";
    EXPECT_EQ (bigEndianAt (bytes, bank + 20), (std::uint32_t) ONDRAVELL_VERSION_CODE) << "version code";
    // The chunk's size fills the last four bytes of the 160-byte record. For a state of 476 bytes
    // in all it would have to be 476 - 16 - 160 = 300.
    EXPECT_EQ (bigEndianAt (bytes, bank + 156), bytes.size() - bank - bankRecordSize) << "chunk size";

    // The chunk is the processor's state followed by the wrapper's private trailer.
    const auto chunk = bytes.substr (bank + bankRecordSize);
    EXPECT_EQ (chunk.substr (0, blob.size()), blob);
    EXPECT_EQ (chunk.substr (chunk.size() - trailerMark.size()), trailerMark);
}

// Works on a second instance, so that the state carries everything across and nothing can linger
// from the component that saved it.
TEST_F (Vst3Component, StateRoundTripsThroughGetAndSet)
{
    const auto original = componentState (*component);

    auto other = createFromFactory<Vst::IComponent> (classes.component.cid);
    ASSERT_NE (other, nullptr);
    other->initialize (nullptr);

    // A state with MIX moved, without the wrapper's trailer, as an older build would store it.
    const auto moved = BuiltPlugins::frameState ("<ONDRAVELL MIX=\"0.5\"/>");
    ASSERT_EQ (restoreState (*other, frameAsVst3State (moved)), kResultTrue);

    const auto afterMove = componentState (*other);
    EXPECT_NE (afterMove.find ("MIX=\"0.5\""), std::string::npos) << afterMove.substr (vstWHeaderSize + bankRecordSize);
    // 15 is the length of the mark, so the last place it occurs must be the very end of the state.
    EXPECT_EQ (afterMove.rfind ("JUCEPrivateData"), afterMove.size() - 15) << "the trailer is written again";

    // Its own stored state brings it back exactly, trailer and all.
    ASSERT_EQ (restoreState (*other, original), kResultTrue);
    // MIX was moved just before, so equal bytes show that the restore really replaced the value
    // and did not merely leave a fresh instance alone.
    EXPECT_EQ (componentState (*other), original);

    other->terminate();
}

TEST_F (Vst3Component, ControllerListsTheTwelveParametersAndTheBypass)
{
    auto controller = createFromFactory<Vst::IEditController> (classes.controller.cid);
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    // Component and controller are separate objects here, and the test plays the host's part in
    // joining them. Each is told of the other before the parameters are counted and read.
    auto componentPoint = queryFrom<Vst::IConnectionPoint> (component);
    auto controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
    ASSERT_NE (componentPoint, nullptr);
    ASSERT_NE (controllerPoint, nullptr);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    // One more than the plug-in's own parameters, for the bypass the wrapper adds. It comes last:
    // with twelve parameters at indices 0 to 11, the bypass is at 12.
    ASSERT_EQ (controller->getParameterCount(), BuiltPlugins::numParameters + 1);

    for (int32 i = 0; i < BuiltPlugins::numParameters; ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ (controller->getParameterInfo (i, info), kResultOk);
        EXPECT_EQ (toAscii (info.title), BuiltPlugins::parameters[(size_t) i].name);
        EXPECT_EQ (toAscii (info.units), BuiltPlugins::parameters[(size_t) i].label);
    }

    Vst::ParameterInfo bypass {};
    ASSERT_EQ (controller->getParameterInfo (BuiltPlugins::numParameters, bypass), kResultOk);
    // The flags are a bit mask, so only the bypass bit is tested and others may be set beside it.
    EXPECT_NE (bypass.flags & Vst::ParameterInfo::kIsBypass, 0);

    // Undone in reverse: both sides forget each other before the controller is terminated, and the
    // fixture terminates the component only afterwards, so neither is left connected to a peer
    // that has shut down.
    controllerPoint->disconnect (componentPoint);
    componentPoint->disconnect (controllerPoint);
    controller->terminate();
}
