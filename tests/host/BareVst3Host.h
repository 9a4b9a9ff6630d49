/*
 * Drives a VST3 component and its controller from host code through the bare interfaces, with
 * in-memory objects standing in for what a host supplies. Construction pairs and connects the two
 * halves; a caller then checks isValid, calls start, fills inputChanges and events, and calls
 * process once for each block. The lists are shared state: a process call consumes the inputs and
 * leaves the plug-in's replies in outputChanges until the next call. State travels as bytes
 * through ByteStream, from the component to the controller. The destructor undoes only the steps
 * that succeeded, in reverse.
 */
#pragma once

/*
    A VST3 host of our own on the bare interfaces, for programs that load the built
    VST3 without JUCE in the host: the byte stream a host hands to getState and
    setState, the parameter-change and event lists of a process call, and one
    instance (component and controller, connected) taken through a host's calls.

    Nothing here allocates once an instance is processing: the process call's lists
    have fixed room, so that an allocation counted on the calling thread is the
    plug-in's. The ids are the ones the SDK's headers declare (Interface_iid);
    nothing in such a program defines the interfaces' FUID members.
*/

#include "BuiltVst3Plugin.h"

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace BareVst3
{
    using namespace Steinberg;

    // The ids are passed as pointers to whole 16-byte arrays because a TUID is an array type and
    // can't be an element of an initializer_list by value.
    inline bool isOneOf (const TUID iid, std::initializer_list<const TUID*> ids)
    {
        return std::any_of (ids.begin(), ids.end(), [&] (const TUID* id) { return FUnknownPrivate::iidEqual (iid, *id); });
    }

    // Asks an object for another of its interfaces; a null object, a refusal and a null result all
    // come back as an empty IPtr, so callers need only one null check.
    template <typename Interface>
    IPtr<Interface> queryFrom (FUnknown* object, const TUID iid)
    {
        void* result = nullptr;

        if (object == nullptr || object->queryInterface (iid, &result) != kResultOk || result == nullptr)
            return {};

        // queryInterface has already added a reference for the caller. owned() takes that one over
        // without adding another, so the IPtr's release balances it; a plain IPtr construction
        // would leak one.
        return owned (static_cast<Interface*> (result));
    }

    // Objects of the host that live on the caller's stack, longer than the calls
    // that are handed them.
    #define ONDRAVELL_BARE_VST3_UNCOUNTED_REFERENCES \
        uint32 PLUGIN_API addRef() override   { return 1; } \
        uint32 PLUGIN_API release() override  { return 1; }

    //==============================================================================
    /** The bytes of a stored state as hosts hand them over: a stream that knows its
        size (as the SDK's MemoryStream), or, with `sized` false, one that can only
        be read to its end. */
    class ByteStream  : public IBStream,
                        public ISizeableStream
    {
    public:
        // The position starts at 0 even with initial bytes, so a stream made from a stored state
        // can be read at once without a seek.
        explicit ByteStream (std::string initialBytes = {}, bool sized = true)
            : bytes (std::move (initialBytes)), knowsItsSize (sized) {}

        const std::string& getBytes() const     { return bytes; }

        tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
        {
            // With 10 bytes and the position at 8, a request for 4 finds 2 available, copies 2 and
            // moves to 10; the next request copies 0. The outer max turns a position past the end,
            // or a negative request, into 0 rather than a negative count.
            const auto available = (int64) bytes.size() - position;
            const auto count = (int32) std::max ((int64) 0, std::min ((int64) numBytes, available));

            if (count > 0)
                std::memcpy (buffer, bytes.data() + position, (size_t) count);

            position += count;

            if (numBytesRead != nullptr)
                *numBytesRead = count;

            // Reaching the end is no error here: the result is still kResultOk, and a reader that
            // can't ask for the size learns of the end from numBytesRead being short or 0.
            return kResultOk;
        }

        tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
        {
            if (numBytes < 0)
                return kInvalidArgument;

            // Grows only when the write passes the end, so writing inside existing bytes
            // overwrites them and keeps the tail. Example: 4 bytes, position 2, a write of 4 gives
            // 6 bytes. If the position was beyond the end, resize fills the gap with zero bytes.
            if ((size_t) position + (size_t) numBytes > bytes.size())
                bytes.resize ((size_t) position + (size_t) numBytes);

            std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
            position += numBytes;

            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;

            return kResultOk;
        }

        tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
        {
            // Any mode other than current or end counts from the start. With 10 bytes, kIBSeekEnd
            // and pos -4 give position 6.
            const auto base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (int64) bytes.size() : 0;

            // A target before the start is refused with the position unchanged. A target past the
            // end is accepted: a read there gives 0 bytes and a write fills the gap.
            if (base + pos < 0)
                return kInvalidArgument;

            position = base + pos;

            if (result != nullptr)
                *result = position;

            return kResultTrue;
        }

        tresult PLUGIN_API tell (int64* pos) override
        {
            if (pos == nullptr)
                return kInvalidArgument;

            *pos = position;
            return kResultOk;
        }

        tresult PLUGIN_API getStreamSize (int64& size) override
        {
            size = (int64) bytes.size();
            return kResultOk;
        }

        tresult PLUGIN_API setStreamSize (int64 size) override
        {
            // The position stays where it was even if the stream is cut shorter than it; read and
            // write both cope with a position past the end. Negative sizes become 0.
            bytes.resize ((size_t) std::max ((int64) 0, size));
            return kResultOk;
        }

        tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
        {
            // Both bases derive from FUnknown, so one must be chosen to answer for it. Using the
            // IBStream side each time keeps the FUnknown pointer the same for every query, which
            // COM-style identity comparison relies on.
            if (isOneOf (interfaceId, { &FUnknown_iid, &IBStream_iid }))
            {
                *object = static_cast<IBStream*> (this);
                return kResultOk;
            }

            // An unsized stream denies this interface, which is how a plug-in finds out that it
            // must read until no bytes are left. The cast matters: the ISizeableStream base sits
            // at a different address from the IBStream one.
            if (knowsItsSize && isOneOf (interfaceId, { &ISizeableStream_iid }))
            {
                *object = static_cast<ISizeableStream*> (this);
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        // The constant counts mean that no release ever deletes the object; its lifetime is that
        // of its scope, so a plug-in must not use a pointer to it after that.
        ONDRAVELL_BARE_VST3_UNCOUNTED_REFERENCES

    private:
        std::string bytes;
        int64 position = 0;
        bool knowsItsSize;
    };

    //==============================================================================
    /** One parameter's changes within a block, with room for a fixed number of points. */
    class ParameterQueue  : public Vst::IParamValueQueue
    {
    public:
        // Old points stay in the array but are out of reach once numPoints is 0, so reuse costs no
        // clearing.
        void reset (Vst::ParamID id)    { parameterId = id; numPoints = 0; }

        Vst::ParamID PLUGIN_API getParameterId() override   { return parameterId; }
        int32 PLUGIN_API getPointCount() override           { return numPoints; }

        tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
        {
            if (index < 0 || index >= numPoints)
                return kResultFalse;

            sampleOffset = points[(size_t) index].offset;
            value = points[(size_t) index].value;
            return kResultTrue;
        }

        // Appends in call order without sorting, so whoever adds points must do so by rising
        // sample offset, the order in which VST3 expects a queue to be read.
        tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
        {
            // With 16 places, the 17th point is refused and the queue keeps the first 16; index is
            // left untouched.
            if (numPoints == (int32) points.size())
                return kResultFalse;

            index = numPoints;
            points[(size_t) numPoints++] = { sampleOffset, value };
            return kResultTrue;
        }

        tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
        {
            if (isOneOf (interfaceId, { &FUnknown_iid, &Vst::IParamValueQueue_iid }))
            {
                *object = static_cast<Vst::IParamValueQueue*> (this);
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        ONDRAVELL_BARE_VST3_UNCOUNTED_REFERENCES

    private:
        struct Point { int32 offset = 0; Vst::ParamValue value = 0.0; };

        Vst::ParamID parameterId = Vst::kNoParamId;
        std::array<Point, 16> points {};
        int32 numPoints = 0;
    };

    /** The parameter changes of one block (the host's input, or the plug-in's output). */
    class ParameterChanges  : public Vst::IParameterChanges
    {
    public:
        // Only the count is reset. Each queue is emptied later, when addParameterData hands it out
        // again through reset.
        void clear()    { numQueues = 0; }

        /** Adds a change the way a host's automation does: one point at an offset. */
        void add (Vst::ParamID id, int32 sampleOffset, Vst::ParamValue value)
        {
            int32 queueIndex = 0, pointIndex = 0;

            // When the queues or the points of one queue are full the change is dropped without
            // notice; a caller that must know should use addParameterData and addPoint and check
            // their results.
            if (auto* queue = addParameterData (id, queueIndex))
                queue->addPoint (sampleOffset, value, pointIndex);
        }

        int32 PLUGIN_API getParameterCount() override   { return numQueues; }

        Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
        {
            return index >= 0 && index < numQueues ? &queues[(size_t) index] : nullptr;
        }

        // Keeps one queue for each parameter id in a block. Adding id 7 at offset 0, id 9 at 0 and
        // id 7 at 64 gives two queues: index 0 with two points for 7, index 1 with one for 9.
        Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
        {
            for (int32 i = 0; i < numQueues; ++i)
            {
                if (queues[(size_t) i].getParameterId() == id)
                {
                    index = i;
                    return &queues[(size_t) i];
                }
            }

            // The 33rd different id gets nullptr; ids that already have a queue were found above
            // and still work when the list is full.
            if (numQueues == (int32) queues.size())
                return nullptr;

            index = numQueues;
            auto& queue = queues[(size_t) numQueues++];
            queue.reset (id);
            // The pointer stays good while the list lives, since the array never moves, but after
            // clear() the same queue may be given to another id.
            return &queue;
        }

        tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
        {
            if (isOneOf (interfaceId, { &FUnknown_iid, &Vst::IParameterChanges_iid }))
            {
                *object = static_cast<Vst::IParameterChanges*> (this);
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        ONDRAVELL_BARE_VST3_UNCOUNTED_REFERENCES

    private:
        std::array<ParameterQueue, 32> queues {};
        int32 numQueues = 0;
    };

    /** The events of one block, with room for a fixed number of them. */
    class EventList  : public Vst::IEventList
    {
    public:
        void clear()    { numEvents = 0; }

        int32 PLUGIN_API getEventCount() override   { return numEvents; }

        tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override
        {
            if (index < 0 || index >= numEvents)
                return kResultFalse;

            // Copies the event out, so the caller's copy outlives a later clear().
            e = events[(size_t) index];
            return kResultOk;
        }

        tresult PLUGIN_API addEvent (Vst::Event& e) override
        {
            if (numEvents == (int32) events.size())
                return kResultFalse;

            // Copies the struct only. An event that refers to outside memory, such as the bytes of
            // a data event, needs that memory kept alive until the process call has returned.
            events[(size_t) numEvents++] = e;
            return kResultOk;
        }

        tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
        {
            if (isOneOf (interfaceId, { &FUnknown_iid, &Vst::IEventList_iid }))
            {
                *object = static_cast<Vst::IEventList*> (this);
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        ONDRAVELL_BARE_VST3_UNCOUNTED_REFERENCES

    private:
        std::array<Vst::Event, 64> events {};
        int32 numEvents = 0;
    };

    //==============================================================================
    class HostApplication  : public Vst::IHostApplication
    {
    public:
        tresult PLUGIN_API getName (Vst::String128 name) override
        {
            const char* text = "Ondravell test host";
            size_t i = 0;

            // Widening char by char is enough because the text is plain ASCII. Its 19 characters
            // and the terminating zero fit in the 128 places of a String128.
            for (; text[i] != 0; ++i)
                name[i] = (Vst::TChar) text[i];

            name[i] = 0;
            return kResultOk;
        }

        // The host makes no objects for the plug-in, so a request for an IMessage or an attribute
        // list gets null and kResultFalse.
        tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
        {
            *object = nullptr;
            return kResultFalse;
        }

        tresult PLUGIN_API queryInterface (const TUID interfaceId, void** object) override
        {
            if (isOneOf (interfaceId, { &FUnknown_iid, &Vst::IHostApplication_iid }))
            {
                *object = static_cast<Vst::IHostApplication*> (this);
                return kResultOk;
            }

            *object = nullptr;
            return kNoInterface;
        }

        ONDRAVELL_BARE_VST3_UNCOUNTED_REFERENCES
    };

    #undef ONDRAVELL_BARE_VST3_UNCOUNTED_REFERENCES

    //==============================================================================
    /** One instance of the built VST3, set up as hosts do: the component and its
        controller made by the factory, both initialised with the host's context and
        connected, and the controller given the component's state. Then `start`
        takes it through setupProcessing, setActive and setProcessing, and `process`
        runs one stereo block with whatever parameter changes and events the block
        holds. */
    class Instance
    {
    public:
        // Each failed step returns early and leaves a pointer empty instead of throwing, so a
        // caller must check isValid() before using anything else: the other methods dereference
        // the pointers unchecked.
        explicit Instance (IPluginFactory& factory)
        {
            PClassInfo info {};

            // The loop doesn't stop at a match: if the factory lists several audio effect classes,
            // the last one is kept and the earlier ones are released by the assignment.
            for (int32 i = 0; i < factory.countClasses(); ++i)
                if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
                    component = create<Vst::IComponent> (factory, info.cid, Vst::IComponent_iid);

            if (component == nullptr || component->initialize (&host) != kResultOk)
            {
                // Dropping the component here keeps the destructor from calling terminate on
                // something that was never initialised.
                component = nullptr;
                return;
            }

            processor = queryFrom<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);

            TUID controllerId {};

            // If the component names no controller class, controller stays empty and the next test
            // ends the set-up. The component is then still initialised, and the destructor
            // terminates it.
            if (component->getControllerClassId (controllerId) == kResultOk)
                controller = create<Vst::IEditController> (factory, controllerId, Vst::IEditController_iid);

            if (controller == nullptr || controller->initialize (&host) != kResultOk)
            {
                controller = nullptr;
                return;
            }

            componentPoint = queryFrom<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
            controllerPoint = queryFrom<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);

            // Connecting is optional: the pair is joined in both directions or not at all, and the
            // destructor tests the same condition before it disconnects.
            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                componentPoint->connect (controllerPoint);
                controllerPoint->connect (componentPoint);
            }

            ByteStream state;
            component->getState (&state);
            // getState has left the position at the end of what it wrote; without going back to
            // the start the controller would read 0 bytes.
            state.seek (0, IBStream::kIBSeekSet, nullptr);
            controller->setComponentState (&state);
        }

        ~Instance()
        {
            // processing can be true only after start has used processor, so no null check is
            // needed. Processing stops before the component is deactivated, the reverse of start.
            if (processing)
                processor->setProcessing (false);

            if (active)
                component->setActive (false);

            if (componentPoint != nullptr && controllerPoint != nullptr)
            {
                controllerPoint->disconnect (componentPoint);
                componentPoint->disconnect (controllerPoint);
            }

            // Both halves are terminated here, while host and the connections' owners still exist;
            // the IPtr members drop their references only after this body has run.
            if (controller != nullptr)
                controller->terminate();

            if (component != nullptr)
                component->terminate();
        }

        bool isValid() const    { return component != nullptr && processor != nullptr && controller != nullptr; }

        Vst::IComponent& getComponent()             { return *component; }
        Vst::IEditController& getController()       { return *controller; }
        Vst::IAudioProcessor& getProcessor()        { return *processor; }

        /** The ids of the plug-in's own parameters (the wrapper's bypass left out). */
        std::vector<Vst::ParamID> getParameterIds() const
        {
            std::vector<Vst::ParamID> ids;

            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};

                if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) == 0)
                    ids.push_back (info.id);
            }

            return ids;
        }

        // Returns the first parameter flagged as bypass, or kNoParamId when the controller has
        // none.
        Vst::ParamID getBypassId() const
        {
            for (int32 i = 0; i < controller->getParameterCount(); ++i)
            {
                Vst::ParameterInfo info {};

                if (controller->getParameterInfo (i, info) == kResultOk && (info.flags & Vst::ParameterInfo::kIsBypass) != 0)
                    return info.id;
            }

            return Vst::kNoParamId;
        }

        // Empty text stands for a failed call as well as for a state without bytes. getBytes
        // ignores the position, so no seek is needed here.
        std::string getState()
        {
            ByteStream stream;
            return component->getState (&stream) == kResultOk ? stream.getBytes() : std::string();
        }

        /** Restores a state into the component and then, as hosts do, hands the
            component's state to the controller. */
        tresult setState (const std::string& bytes, bool sizedStream = true)
        {
            ByteStream stream (bytes, sizedStream);
            const auto result = component->setState (&stream);

            // Reads the state back from the component instead of reusing the given bytes, so the
            // controller follows what the component actually holds, even when it refused the
            // bytes. The returned result is the component's alone.
            ByteStream restored (getState());
            controller->setComponentState (&restored);
            return result;
        }

        bool start (double sampleRate, int32 maxBlockSize)
        {
            using namespace Vst::SpeakerArr;
            Vst::SpeakerArrangement inputs[] = { kStereo }, outputs[] = { kStereo };
            // The arrangement result isn't checked; process always passes two channels each way,
            // so the plug-in must accept stereo. Arrangement and set-up both come before setActive
            // because VST3 allows them only while the component is inactive.
            processor->setBusArrangements (inputs, 1, outputs, 1);

            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, maxBlockSize, sampleRate };

            if (processor->setupProcessing (setup) != kResultOk)
                return false;

            component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
            component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);

            // The two flags record how far the start got, and the destructor undoes just that
            // much. Anything but kResultOk counts as not started, so if setProcessing answers
            // otherwise, active stays true and start returns false.
            active = component->setActive (true) == kResultOk;
            processing = active && processor->setProcessing (true) == kResultOk;

            // projectTimeSamples is not reset, so a second start carries on from the sample count
            // already reached.
            context.sampleRate = sampleRate;
            context.tempo = 120.0;
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
            return processing;
        }

        /** One block in place, left and right, with the changes and events in
            `inputChanges` and `events` (cleared afterwards). */
        tresult process (float* left, float* right, int32 numSamples)
        {
            float* channels[] = { left, right };
            Vst::AudioBusBuffers input {}, output {};
            input.numChannels = output.numChannels = 2;
            // Input and output share the same channel pointers, so the plug-in's output overwrites
            // the caller's input; keep a copy if both are needed.
            input.channelBuffers32 = output.channelBuffers32 = channels;

            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = numSamples;
            data.numInputs = data.numOutputs = 1;
            data.inputs = &input;
            data.outputs = &output;
            data.inputParameterChanges = &inputChanges;
            data.outputParameterChanges = &outputChanges;
            data.inputEvents = &events;
            data.processContext = &context;

            // Cleared before the call and not after it, so the caller can read what the plug-in
            // reported until the next process or flushParameters.
            outputChanges.clear();
            const auto result = processor->process (data);

            // Moves the transport on for the next block: after two blocks of 512 the third is told
            // it starts at sample 1024. This happens whatever the call returned.
            context.projectTimeSamples += numSamples;
            inputChanges.clear();
            events.clear();
            return result;
        }

        /** A call with no audio, as hosts make to hand over parameter changes while
            the transport is stopped. */
        tresult flushParameters()
        {
            // Zero-initialised data means 0 samples and no buses. Events are neither passed nor
            // cleared, so queued ones wait for the next process call, and the song position stays
            // where it is.
            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.inputParameterChanges = &inputChanges;
            data.outputParameterChanges = &outputChanges;
            data.processContext = &context;

            outputChanges.clear();
            const auto result = processor->process (data);
            inputChanges.clear();
            return result;
        }

        // Fill inputChanges and events before a process call, with offsets from 0 to below that
        // block's numSamples; nothing here checks that range.
        ParameterChanges inputChanges, outputChanges;
        EventList events;

    private:
        template <typename Interface>
        static IPtr<Interface> create (IPluginFactory& factory, const TUID classId, const TUID iid)
        {
            void* result = nullptr;

            if (factory.createInstance (classId, iid, &result) != kResultOk || result == nullptr)
                return {};

            // createInstance hands over one reference, which owned() adopts without adding
            // another.
            return owned (static_cast<Interface*> (result));
        }

        // Declared before the plug-in pointers on purpose of order: members are destroyed in
        // reverse, so host outlives the component and controller that were given its address in
        // initialize.
        HostApplication host;
        IPtr<Vst::IComponent> component;
        IPtr<Vst::IAudioProcessor> processor;
        IPtr<Vst::IEditController> controller;
        IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
        Vst::ProcessContext context {};
        bool active = false, processing = false;
    };
}
