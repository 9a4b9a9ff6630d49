#pragma once

/*
    A CLAP host of our own on the plain CLAP headers, for programs that load the
    built Ondravell.clap from outside, without JUCE in the host: the module loaded
    by dlopen and entered once, a host that offers what Linux hosts offer (log,
    thread check, params, state, latency, tail, audio ports, GUI, timers and file
    descriptors for the GUI, main-thread callbacks), and one instance taken
    through a host's calls in a host's order.

    Processing runs on an audio thread of the host's own, apart from the main
    thread, as in every real host; the thread check tells the plug-in which is
    which. Nothing here allocates once an instance processes: the event lists
    have fixed room, so that an allocation counted on the audio thread is the
    plug-in's.
*/

#include "BuiltPlugins.h"

#include <clap/clap.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <poll.h>

namespace BareClap
{
    inline std::string pluginPath()   { return BuiltPlugins::pathFromEnvironmentOr ("ONDRAVELL_TEST_CLAP_PLUGIN", ONDRAVELL_CLAP_PLUGIN); }

    /** The built plug-in's entry, loaded once and initialised with the plug-in's
        path as hosts do, and left again (deinit) when the program ends. */
    class Module
    {
    public:
        static const clap_plugin_entry* entry()     { return get().pluginEntry; }

        static const clap_plugin_factory* factory()
        {
            auto* e = entry();
            return e != nullptr ? static_cast<const clap_plugin_factory*> (e->get_factory (CLAP_PLUGIN_FACTORY_ID)) : nullptr;
        }

        /** What dlopen said when the module did not load. */
        static const std::string& loadError()       { return get().error; }

    private:
        Module()
        {
            library = dlopen (pluginPath().c_str(), RTLD_NOW | RTLD_LOCAL);

            if (library == nullptr)
            {
                error = dlerror();
                return;
            }

            auto* symbol = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));

            if (symbol == nullptr)
                error = "no clap_entry";
            else if (! clap_version_is_compatible (symbol->clap_version))
                error = "an incompatible CLAP version";
            else if (! symbol->init (pluginPath().c_str()))
                error = "clap_entry.init failed";
            else
                pluginEntry = symbol;
        }

        ~Module()
        {
            if (pluginEntry != nullptr)
                pluginEntry->deinit();
        }

        static Module& get()
        {
            static Module module;
            return module;
        }

        void* library = nullptr;
        const clap_plugin_entry* pluginEntry = nullptr;
        std::string error;
    };

    //==============================================================================
    /** The host's audio thread: runs one job at a time, handed over by the main
        thread, which waits for it. Between jobs it only waits. */
    class AudioThread
    {
    public:
        AudioThread()  : thread ([this] { loop(); }) {}

        ~AudioThread()
        {
            {
                std::lock_guard<std::mutex> lock (mutex);
                quitting = true;
            }

            wake.notify_all();
            thread.join();
        }

        void run (const std::function<void()>& job)
        {
            std::unique_lock<std::mutex> lock (mutex);
            pending = &job;
            wake.notify_all();
            done.wait (lock, [this] { return pending == nullptr; });
        }

        bool isCurrent() const     { return std::this_thread::get_id() == thread.get_id(); }

    private:
        void loop()
        {
            std::unique_lock<std::mutex> lock (mutex);

            for (;;)
            {
                wake.wait (lock, [this] { return quitting || pending != nullptr; });

                if (pending != nullptr)
                {
                    (*pending)();
                    pending = nullptr;
                    done.notify_all();
                }
                else if (quitting)
                {
                    return;
                }
            }
        }

        std::mutex mutex;
        std::condition_variable wake, done;
        const std::function<void()>* pending = nullptr;
        bool quitting = false;
        std::thread thread;
    };

    //==============================================================================
    /** One event of any kind the host sends or the plug-in sends back, in room of
        its own. */
    union EventStorage
    {
        clap_event_header header;
        clap_event_param_value paramValue;
        clap_event_param_mod paramMod;
        clap_event_param_gesture gesture;
        clap_event_note note;
        clap_event_midi midi;
        clap_event_transport transport;
    };

    /** The events of one block, in time order, with room for a fixed number. */
    class InputEvents
    {
    public:
        InputEvents()
        {
            list.ctx = this;
            list.size = [] (const clap_input_events* l) { return static_cast<const InputEvents*> (l->ctx)->count; };
            list.get = [] (const clap_input_events* l, uint32_t index) -> const clap_event_header*
            {
                auto* self = static_cast<const InputEvents*> (l->ctx);
                return index < self->count ? &self->events[index].header : nullptr;
            };
        }

        void clear()    { count = 0; }
        uint32_t size() const     { return count; }

        /** A parameter change at a sample offset, as a host's automation sends it. */
        void addValue (clap_id id, uint32_t time, double value)
        {
            EventStorage e {};
            e.paramValue.header = header (sizeof (clap_event_param_value), time, CLAP_EVENT_PARAM_VALUE);
            e.paramValue.param_id = id;
            e.paramValue.note_id = -1;
            e.paramValue.port_index = e.paramValue.channel = e.paramValue.key = -1;
            e.paramValue.value = value;
            add (e);
        }

        void addGesture (clap_id id, uint32_t time, bool begins)
        {
            EventStorage e {};
            e.gesture.header = header (sizeof (clap_event_param_gesture), time,
                                       begins ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END);
            e.gesture.param_id = id;
            add (e);
        }

        /** A note, which an effect with no note ports still gets from some hosts. */
        void addNote (uint32_t time, int16_t key)
        {
            EventStorage e {};
            e.note.header = header (sizeof (clap_event_note), time, CLAP_EVENT_NOTE_ON);
            e.note.note_id = -1;
            e.note.key = key;
            e.note.velocity = 0.8;
            add (e);
        }

        const clap_input_events* get() const    { return &list; }

    private:
        static clap_event_header header (uint32_t size, uint32_t time, uint16_t type)
        {
            return { size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
        }

        // Kept in time order, later events of the same time after earlier ones.
        void add (const EventStorage& e)
        {
            if (count == events.size())
                return;

            auto position = count;

            while (position > 0 && events[position - 1].header.time > e.header.time)
            {
                events[position] = events[position - 1];
                --position;
            }

            events[position] = e;
            ++count;
        }

        clap_input_events list {};
        std::array<EventStorage, 256> events {};
        uint32_t count = 0;
    };

    /** What the plug-in sends back in a block, with room for a fixed number. */
    class OutputEvents
    {
    public:
        OutputEvents()
        {
            list.ctx = this;
            list.try_push = [] (const clap_output_events* l, const clap_event_header* e)
            {
                auto* self = static_cast<OutputEvents*> (l->ctx);

                if (e == nullptr || e->size > sizeof (EventStorage) || self->count == self->events.size())
                    return false;

                std::memcpy (&self->events[self->count++], e, e->size);
                return true;
            };
        }

        void clear()    { count = 0; }
        uint32_t size() const                                 { return count; }
        const clap_event_header& operator[] (uint32_t i) const   { return events[i].header; }
        const clap_output_events* get() const                 { return &list; }

    private:
        clap_output_events list {};
        std::array<EventStorage, 256> events {};
        uint32_t count = 0;
    };

    //==============================================================================
    /** The host side of one instance (one at a time: CLAP hosts give each plug-in
        a clap_host of its own): its clap_host, the extensions it offers and what
        the plug-in asked of it. The GUI's timers and file descriptors run in
        dispatch(), the host's main loop turn. */
    class Host
    {
    public:
        Host()
        {
            host.clap_version = CLAP_VERSION;
            host.host_data = this;
            host.name = "Ondravell test host";
            host.vendor = "Halvenbrook";
            host.url = "";
            host.version = "1.0";
            host.get_extension = [] (const clap_host* h, const char* id) { return self (h)->extension (id); };
            host.request_restart = [] (const clap_host* h)   { ++self (h)->restartRequests; };
            host.request_process = [] (const clap_host* h)   { ++self (h)->processRequests; };
            host.request_callback = [] (const clap_host* h)  { self (h)->callbackRequested = true; };

            log.log = [] (const clap_host* h, clap_log_severity severity, const char* message)
            {
                auto& owner = *self (h);

                if (severity >= CLAP_LOG_WARNING)
                    ++owner.warnings;

                // Only the main thread keeps the text: recording it elsewhere would
                // allocate on the plug-in's behalf.
                if (owner.isMainThread() && message != nullptr)
                    owner.messages.push_back (message);
            };

            threadCheck.is_main_thread = [] (const clap_host* h)  { return self (h)->isMainThread(); };
            threadCheck.is_audio_thread = [] (const clap_host* h) { return self (h)->isAudioThread(); };

            params.rescan = [] (const clap_host* h, clap_param_rescan_flags) { ++self (h)->paramRescans; };
            params.clear = [] (const clap_host*, clap_id, clap_param_clear_flags) {};
            params.request_flush = [] (const clap_host* h) { ++self (h)->flushRequests; };

            state.mark_dirty = [] (const clap_host* h) { ++self (h)->dirtyMarks; };
            latency.changed = [] (const clap_host* h)  { ++self (h)->latencyChanges; };
            tail.changed = [] (const clap_host* h)     { ++self (h)->tailChanges; };

            audioPorts.is_rescan_flag_supported = [] (const clap_host*, uint32_t) { return false; };
            audioPorts.rescan = [] (const clap_host* h, uint32_t) { ++self (h)->portRescans; };

            gui.resize_hints_changed = [] (const clap_host*) {};
            gui.request_resize = [] (const clap_host* h, uint32_t, uint32_t) { ++self (h)->resizeRequests; return false; };
            gui.request_show = [] (const clap_host*) { return false; };
            gui.request_hide = [] (const clap_host*) { return false; };
            gui.closed = [] (const clap_host* h, bool) { ++self (h)->guiClosedCalls; };

            timers.register_timer = [] (const clap_host* h, uint32_t periodMs, clap_id* id)
            {
                auto& owner = *self (h);

                if (id == nullptr || ! owner.isMainThread())
                    return false;

                const auto period = std::chrono::milliseconds (std::max<uint32_t> (periodMs, 1));
                *id = owner.nextTimerId++;
                owner.registeredTimers.push_back ({ *id, period, std::chrono::steady_clock::now() + period });
                return true;
            };

            timers.unregister_timer = [] (const clap_host* h, clap_id id)
            {
                auto& list = self (h)->registeredTimers;
                const auto before = list.size();
                list.erase (std::remove_if (list.begin(), list.end(), [id] (const Timer& t) { return t.id == id; }), list.end());
                return list.size() != before;
            };

            fds.register_fd = [] (const clap_host* h, int fd, clap_posix_fd_flags_t flags)
            {
                auto& list = self (h)->registeredFds;

                if (std::any_of (list.begin(), list.end(), [fd] (const Fd& f) { return f.fd == fd; }))
                    return false;

                list.push_back ({ fd, flags });
                return true;
            };

            fds.modify_fd = [] (const clap_host* h, int fd, clap_posix_fd_flags_t flags)
            {
                for (auto& f : self (h)->registeredFds)
                    if (f.fd == fd)
                        return (f.flags = flags), true;

                return false;
            };

            fds.unregister_fd = [] (const clap_host* h, int fd)
            {
                auto& list = self (h)->registeredFds;
                const auto before = list.size();
                list.erase (std::remove_if (list.begin(), list.end(), [fd] (const Fd& f) { return f.fd == fd; }), list.end());
                return list.size() != before;
            };
        }

        Host (const Host&) = delete;
        Host& operator= (const Host&) = delete;

        const clap_host* get() const    { return &host; }

        /** The plug-in the timers, descriptors and callbacks go to. */
        void attach (const clap_plugin* p)
        {
            plugin = p;
            pluginTimers = p != nullptr ? static_cast<const clap_plugin_timer_support*> (p->get_extension (p, CLAP_EXT_TIMER_SUPPORT)) : nullptr;
            pluginFds = p != nullptr ? static_cast<const clap_plugin_posix_fd_support*> (p->get_extension (p, CLAP_EXT_POSIX_FD_SUPPORT)) : nullptr;
        }

        /** One turn of the host's main loop: the callback the plug-in asked for, the
            descriptors with something to read, then the timers that are due. A
            handler may register or unregister others, so each is looked up again
            before its call. */
        void dispatch()
        {
            if (plugin == nullptr)
                return;

            if (callbackRequested.exchange (false))
                plugin->on_main_thread (plugin);

            if (pluginFds != nullptr && ! registeredFds.empty())
            {
                std::vector<pollfd> descriptors;

                for (const auto& f : registeredFds)
                    descriptors.push_back ({ f.fd, (short) (((f.flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0)
                                                         | ((f.flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 });

                if (poll (descriptors.data(), descriptors.size(), 0) > 0)
                {
                    for (const auto& d : descriptors)
                    {
                        clap_posix_fd_flags_t flags = 0;

                        if ((d.revents & POLLIN) != 0)                flags |= CLAP_POSIX_FD_READ;
                        if ((d.revents & POLLOUT) != 0)               flags |= CLAP_POSIX_FD_WRITE;
                        if ((d.revents & (POLLERR | POLLHUP)) != 0)   flags |= CLAP_POSIX_FD_ERROR;

                        if (flags != 0 && hasFd (d.fd))
                            pluginFds->on_fd (plugin, d.fd, flags);
                    }
                }
            }

            if (pluginTimers != nullptr)
            {
                const auto now = std::chrono::steady_clock::now();
                const auto timersNow = registeredTimers;

                for (const auto& timer : timersNow)
                {
                    auto current = std::find_if (registeredTimers.begin(), registeredTimers.end(),
                                                 [&] (const Timer& t) { return t.id == timer.id; });

                    if (current != registeredTimers.end() && current->due <= now)
                    {
                        current->due = now + current->period;
                        pluginTimers->on_timer (plugin, timer.id);
                    }
                }
            }
        }

        /** The host's main loop for at least minimumMs, then until done() holds or limitMs have passed. */
        void runMainLoop (int minimumMs, int limitMs = 0, const std::function<bool()>& done = [] { return true; })
        {
            const auto start = std::chrono::steady_clock::now();
            const auto minimum = start + std::chrono::milliseconds (minimumMs);
            const auto limit = start + std::chrono::milliseconds (std::max (minimumMs, limitMs));

            for (;;)
            {
                dispatch();
                const auto now = std::chrono::steady_clock::now();

                if (now >= limit || (now >= minimum && done()))
                    return;

                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }

        AudioThread& audioThread()      { return audio; }

        bool isMainThread() const       { return std::this_thread::get_id() == mainThread; }
        bool isAudioThread() const      { return audio.isCurrent(); }

        size_t numTimers() const        { return registeredTimers.size(); }
        size_t numFds() const           { return registeredFds.size(); }

        // What the plug-in asked of the host.
        std::atomic<int> restartRequests { 0 }, processRequests { 0 }, flushRequests { 0 }, warnings { 0 };
        std::atomic<bool> callbackRequested { false };
        int paramRescans = 0, dirtyMarks = 0, latencyChanges = 0, tailChanges = 0, portRescans = 0;
        int resizeRequests = 0, guiClosedCalls = 0;
        std::vector<std::string> messages;

    private:
        struct Timer
        {
            clap_id id;
            std::chrono::milliseconds period;
            std::chrono::steady_clock::time_point due;
        };

        struct Fd
        {
            int fd;
            clap_posix_fd_flags_t flags;
        };

        static Host* self (const clap_host* h)     { return static_cast<Host*> (h->host_data); }

        const void* extension (const char* id) const
        {
            const std::pair<const char*, const void*> offered[] =
            {
                { CLAP_EXT_LOG, &log }, { CLAP_EXT_THREAD_CHECK, &threadCheck }, { CLAP_EXT_PARAMS, &params },
                { CLAP_EXT_STATE, &state }, { CLAP_EXT_LATENCY, &latency }, { CLAP_EXT_TAIL, &tail },
                { CLAP_EXT_AUDIO_PORTS, &audioPorts }, { CLAP_EXT_GUI, &gui },
                { CLAP_EXT_TIMER_SUPPORT, &timers }, { CLAP_EXT_POSIX_FD_SUPPORT, &fds },
            };

            for (const auto& [name, table] : offered)
                if (id != nullptr && std::strcmp (id, name) == 0)
                    return table;

            return nullptr;
        }

        bool hasFd (int fd) const
        {
            return std::any_of (registeredFds.begin(), registeredFds.end(), [fd] (const Fd& f) { return f.fd == fd; });
        }

        clap_host host {};
        clap_host_log log {};
        clap_host_thread_check threadCheck {};
        clap_host_params params {};
        clap_host_state state {};
        clap_host_latency latency {};
        clap_host_tail tail {};
        clap_host_audio_ports audioPorts {};
        clap_host_gui gui {};
        clap_host_timer_support timers {};
        clap_host_posix_fd_support fds {};

        const std::thread::id mainThread = std::this_thread::get_id();
        AudioThread audio;

        const clap_plugin* plugin = nullptr;
        const clap_plugin_timer_support* pluginTimers = nullptr;
        const clap_plugin_posix_fd_support* pluginFds = nullptr;
        std::vector<Timer> registeredTimers;
        std::vector<Fd> registeredFds;
        clap_id nextTimerId = 1;
    };

    //==============================================================================
    /** One instance of the built plug-in, made and initialised by the factory with
        the host's clap_host, in a host's order of calls: activate (main thread),
        start_processing and process (audio thread), stop_processing, deactivate,
        destroy. The destructor takes it back down from wherever it is. */
    class Instance
    {
    public:
        explicit Instance (Host& hostToUse, const char* pluginId = nullptr)
            : host (hostToUse)
        {
            const auto* factory = Module::factory();

            if (factory == nullptr || factory->get_plugin_count (factory) == 0)
                return;

            if (pluginId == nullptr)
                pluginId = factory->get_plugin_descriptor (factory, 0)->id;

            plugin = factory->create_plugin (factory, host.get(), pluginId);

            if (plugin != nullptr && ! plugin->init (plugin))
            {
                plugin->destroy (plugin);
                plugin = nullptr;
            }

            if (plugin == nullptr)
                return;

            host.attach (plugin);
            params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
            state = extension<clap_plugin_state> (CLAP_EXT_STATE);
            gui = extension<clap_plugin_gui> (CLAP_EXT_GUI);
            audioPorts = extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);

            transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
            transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_IS_PLAYING;
            transport.tempo = 120.0;
        }

        ~Instance()
        {
            if (plugin == nullptr)
                return;

            stopProcessing();
            deactivate();
            plugin->destroy (plugin);
            host.attach (nullptr);
        }

        Instance (const Instance&) = delete;
        Instance& operator= (const Instance&) = delete;

        bool isValid() const     { return plugin != nullptr; }
        const clap_plugin* get() const  { return plugin; }

        template <typename Extension>
        const Extension* extension (const char* id) const
        {
            return static_cast<const Extension*> (plugin->get_extension (plugin, id));
        }

        //==============================================================================
        bool activate (double rate, uint32_t minFrames, uint32_t maxFrames)
        {
            active = plugin->activate (plugin, rate, minFrames, maxFrames);
            sampleRate = rate;
            return active;
        }

        void deactivate()
        {
            stopProcessing();

            if (active)
                plugin->deactivate (plugin);

            active = false;
        }

        bool startProcessing()
        {
            host.audioThread().run ([this] { processing = plugin->start_processing (plugin); });
            return processing;
        }

        void stopProcessing()
        {
            if (processing)
                host.audioThread().run ([this] { plugin->stop_processing (plugin); });

            processing = false;
        }

        bool isActive() const       { return active; }

        /** One block of `numChannels` channels, read from `inputs` and written to
            `outputs` (the same buffers for in place), with the events in `inputEvents`
            (cleared afterwards); on the audio thread. */
        clap_process_status process (float* const* inputs, float* const* outputs, uint32_t numChannels, uint32_t frames)
        {
            clap_process_status status = CLAP_PROCESS_ERROR;
            host.audioThread().run ([&] { status = processOnThisThread (inputs, outputs, numChannels, frames); });
            return status;
        }

        /** The same, called on the audio thread itself (from inside onAudioThread). */
        clap_process_status processOnThisThread (float* const* inputs, float* const* outputs, uint32_t numChannels, uint32_t frames)
        {
            clap_audio_buffer in {}, out {};
            in.data32 = const_cast<float**> (inputs);
            out.data32 = const_cast<float**> (outputs);
            in.channel_count = out.channel_count = numChannels;

            clap_process data {};
            data.steady_time = steadyTime;
            data.frames_count = frames;
            data.transport = &transport;
            data.audio_inputs = &in;
            data.audio_outputs = &out;
            data.audio_inputs_count = data.audio_outputs_count = 1;
            data.in_events = inputEvents.get();
            data.out_events = outputEvents.get();

            outputEvents.clear();
            const auto status = plugin->process (plugin, &data);
            inputEvents.clear();

            steadyTime += frames;
            transport.song_pos_seconds += (clap_sectime) (((double) frames / sampleRate) * (double) CLAP_SECTIME_FACTOR);
            return status;
        }

        void onAudioThread (const std::function<void()>& job)     { host.audioThread().run (job); }

        /** Hands the events in `inputEvents` over while not processing: on the main
            thread when inactive, on the audio thread when active, as hosts do. */
        void flush()
        {
            const auto job = [this]
            {
                outputEvents.clear();
                params->flush (plugin, inputEvents.get(), outputEvents.get());
                inputEvents.clear();
            };

            if (active)
                host.audioThread().run (job);
            else
                job();
        }

        //==============================================================================
        struct ParameterInfo
        {
            clap_id id;
            uint32_t flags;
            std::string name, module;
            double minValue, maxValue, defaultValue;
        };

        std::vector<ParameterInfo> parameterInfos() const
        {
            std::vector<ParameterInfo> infos;

            for (uint32_t i = 0; params != nullptr && i < params->count (plugin); ++i)
            {
                clap_param_info info {};

                if (params->get_info (plugin, i, &info))
                    infos.push_back ({ info.id, info.flags, terminated (info.name), terminated (info.module),
                                       info.min_value, info.max_value, info.default_value });
            }

            return infos;
        }

        std::optional<double> value (clap_id id) const
        {
            double v = 0.0;
            return params->get_value (plugin, id, &v) ? std::optional<double> (v) : std::nullopt;
        }

        std::optional<std::string> text (clap_id id, double v) const
        {
            char buffer[CLAP_NAME_SIZE] {};
            return params->value_to_text (plugin, id, v, buffer, sizeof (buffer)) ? std::optional<std::string> (terminated (buffer)) : std::nullopt;
        }

        std::optional<double> valueOf (clap_id id, const std::string& text) const
        {
            double v = 0.0;
            return params->text_to_value (plugin, id, text.c_str(), &v) ? std::optional<double> (v) : std::nullopt;
        }

        //==============================================================================
        /** The saved state, or nothing when save failed. A stream that takes at most
            `chunk` bytes a call, as some hosts' streams do. */
        std::optional<std::string> saveState (uint64_t chunk = 1 << 20) const
        {
            struct Sink { std::string bytes; uint64_t chunk; } sink { {}, chunk };
            clap_ostream stream { &sink, [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
            {
                auto& target = *static_cast<Sink*> (s->ctx);
                const auto count = std::min (size, target.chunk);
                target.bytes.append (static_cast<const char*> (buffer), (size_t) count);
                return (int64_t) count;
            } };

            return state->save (plugin, &stream) ? std::optional<std::string> (sink.bytes) : std::nullopt;
        }

        /** Loads a state from a stream that hands out at most `chunk` bytes a call. */
        bool loadState (const std::string& bytes, uint64_t chunk = 1 << 20) const
        {
            struct Source { const std::string& bytes; size_t position; uint64_t chunk; } source { bytes, 0, chunk };
            clap_istream stream { &source, [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
            {
                auto& from = *static_cast<Source*> (s->ctx);
                const auto count = (size_t) std::min<uint64_t> ({ size, from.chunk, from.bytes.size() - from.position });
                std::memcpy (buffer, from.bytes.data() + from.position, count);
                from.position += count;
                return (int64_t) count;
            } };

            return state->load (plugin, &stream);
        }

        InputEvents inputEvents;
        OutputEvents outputEvents;

        const clap_plugin_params* params = nullptr;
        const clap_plugin_state* state = nullptr;
        const clap_plugin_gui* gui = nullptr;
        const clap_plugin_audio_ports* audioPorts = nullptr;

    private:
        template <size_t size>
        static std::string terminated (const char (&text)[size])
        {
            return std::string (text, strnlen (text, size));
        }

        Host& host;
        const clap_plugin* plugin = nullptr;
        clap_event_transport transport {};
        int64_t steadyTime = 0;
        double sampleRate = 48000.0;
        bool active = false, processing = false;
    };
}
