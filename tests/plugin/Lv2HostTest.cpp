// Drives the built LV2 libraries through the plain LV2 interfaces, as a small host does: only
// the ports it cares about connected, blocks of any length, state through the state extension.
#include <juce_core/juce_core.h>

#include "compressor/ProcessorFixture.h"
#include "keybus/Writer.h"
#include "lv2/InlineDisplay.h"
#include "support/AllocationCounter.h"
#include "support/Lv2Plugin.h"

#include <lv2/state/state.h>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using testsupport::StateStore;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kControls = 26, kLatencyPort = 26, kMainIn = 27, kMainOut = 31; // the side-chain, 29 and 30, stays open

/** One QF.8526 instance with its control ports at their defaults and only the main audio ports. */
struct Compressor
{
    juce::DynamicLibrary library;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    testsupport::Lv2HostFeatures host;
    std::vector<float> controls;
    float latency = -1.0f;
    std::vector<std::vector<float>> in{ 2 }, out{ 2 };

    /** nominalBlock: the block length the host announces through its options, or none. */
    explicit Compressor (int nominalBlock = 0) : host (nominalBlock)
    {
        if (! library.open (QF8526_LV2_BINARY))
            return;
        auto* entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)> (library.getFunction ("lv2_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            return;
        handle = descriptor->instantiate (descriptor, kRate, "", host.features());
        controls = defaults();
        for (uint32_t i = 0; i < kControls; ++i)
            descriptor->connect_port (handle, i, &controls[i]);
        descriptor->connect_port (handle, kLatencyPort, &latency);
        descriptor->activate (handle);
    }

    ~Compressor()
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
    }

    /** The ports' defaults as the bundle describes them (0 dBu, 0.375, 10 ms …). */
    static std::vector<float> defaults()
    {
        std::vector<float> values (kControls, 0.0f);
        for (const auto& port : testsupport::Lv2Plugin::describe (QF8526_LV2_BINARY))
            if (port.control && port.input && port.index < kControls)
                values[static_cast<size_t> (port.index)] = port.defaultValue;
        return values;
    }

    float& control (const char* symbol)
    {
        for (const auto& port : testsupport::Lv2Plugin::describe (QF8526_LV2_BINARY))
            if (port.symbol == symbol)
                return controls.at (static_cast<size_t> (port.index));
        throw std::out_of_range (symbol);
    }

    /** Plays a loud 1 kHz tone through the main inputs in blocks of the given lengths; returns the
        output's level over its last 4800 samples. */
    float play (std::initializer_list<int> blocks, int rounds = 1)
    {
        long long t = 0;
        std::vector<float> tail;
        for (int r = 0; r < rounds; ++r)
            for (const int n : blocks)
            {
                for (int c = 0; c < 2; ++c)
                {
                    in[static_cast<size_t> (c)].resize (static_cast<size_t> (n));
                    out[static_cast<size_t> (c)].assign (static_cast<size_t> (n), 0.0f);
                    for (int i = 0; i < n; ++i)
                        in[static_cast<size_t> (c)][static_cast<size_t> (i)] = 0.9f
                            * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * static_cast<double> (t + i) / kRate));
                    descriptor->connect_port (handle, static_cast<uint32_t> (kMainIn + c),
                                              in[static_cast<size_t> (c)].data());
                    descriptor->connect_port (handle, static_cast<uint32_t> (kMainOut + c),
                                              out[static_cast<size_t> (c)].data());
                }
                descriptor->run (handle, static_cast<uint32_t> (n));
                t += n;
                tail.insert (tail.end(), out[0].begin(), out[0].end());
            }
        double sum = 0.0;
        const size_t from = tail.size() > 4800 ? tail.size() - 4800 : 0;
        for (size_t i = from; i < tail.size(); ++i)
        {
            if (! std::isfinite (tail[i]))
                return -1.0f;
            sum += tail[i] * tail[i];
        }
        return static_cast<float> (std::sqrt (sum / static_cast<double> (tail.size() - from)));
    }

    const LV2_State_Interface& state() const
    {
        return *static_cast<const LV2_State_Interface*> (descriptor->extension_data (LV2_STATE__interface));
    }
};
} // namespace

TEST (Lv2Host, WithItsSideChainUnconnectedTheCompressorRunsAnyBlockLengthAndFollowsItsPorts)
{
    Compressor plain, squeezed;
    ASSERT_NE (plain.handle, nullptr);
    ASSERT_NE (squeezed.handle, nullptr);
    squeezed.control ("link") = 0.0f; // both strips set by their own ports
    for (const char* threshold : { "thrA", "thrB" })
        squeezed.control (threshold) = -40.0f; // dBu
    for (const char* ratio : { "ratioA", "ratioB" })
        squeezed.control (ratio) = 1.0f; // the top of the range is ∞:1

    const float open = plain.play ({ 1, 37, 512, 9000, 4096 }, 4);
    const float limited = squeezed.play ({ 1, 37, 512, 9000, 4096 }, 4);
    EXPECT_GT (open, 0.1f);
    EXPECT_GT (limited, 0.0f);
    EXPECT_LT (limited, 0.5f * open) << "the threshold port did not reach the compressor";
    EXPECT_GE (plain.latency, 0.0f);
}

TEST (Lv2Host, StateSavesAndRestoresTheSameBlobAndReadsEarlierSessions)
{
    Compressor a, b, c;
    ASSERT_NE (a.handle, nullptr);
    a.control ("thrA") = -12.0f;
    a.play ({ 256 });
    StateStore saved;
    ASSERT_EQ (a.state().save (a.handle, StateStore::store, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    ASSERT_EQ (saved.properties.size(), 1u);
    const auto& blob = saved.properties.begin()->second.bytes;

    // Restored and saved again before any run: the host's port values would only apply then.
    ASSERT_EQ (b.state().restore (b.handle, StateStore::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
    StateStore again;
    b.state().save (b.handle, StateStore::store, &again, 0, nullptr);
    EXPECT_EQ (again.properties.begin()->second.bytes, blob);

    // The form the framework's LV2 wrapper saved sessions in: the blob as base64 text.
    StateStore earlier;
    const auto text = juce::MemoryBlock (blob.data(), blob.size()).toBase64Encoding();
    const auto key = c.host.urid ("https://quarterfold.example/plugins/qf8526:StateString");
    earlier.properties[key] = { { text.toRawUTF8(), text.toRawUTF8() + text.getNumBytesAsUTF8() + 1 },
                                c.host.urid (LV2_ATOM__String) };
    ASSERT_EQ (c.state().restore (c.handle, StateStore::retrieve, &earlier, 0, nullptr), LV2_STATE_SUCCESS);
    StateStore fromEarlier;
    c.state().save (c.handle, StateStore::store, &fromEarlier, 0, nullptr);
    EXPECT_EQ (fromEarlier.properties.begin()->second.bytes, blob);

    StateStore nothing;
    EXPECT_EQ (c.state().restore (c.handle, StateStore::retrieve, &nothing, 0, nullptr), LV2_STATE_ERR_NO_PROPERTY);
}

TEST (Lv2Host, ARestoredKeySourceReportsOneNominalBlockOfLatency)
{
    struct Case
    {
        int nominalBlock, latency;
    };
    // 49 samples of the oversampling and tone response, plus one host block while keyed; without
    // a nominal length, the pieces the wrapper cuts the host's blocks into.
    for (const auto& [nominalBlock, latency] : { Case{ 512, 49 + 512 }, Case{ 0, 49 + 1024 } })
    {
        Compressor source, keyed (nominalBlock);
        ASSERT_NE (keyed.handle, nullptr);
        StateStore saved;
        source.state().save (source.handle, StateStore::store, &saved, 0, nullptr);
        // The saved blob is the framework's XML-in-binary form: magic, text length, text, a zero.
        auto& bytes = saved.properties.begin()->second.bytes;
        std::string text (bytes.data() + 8, bytes.size() - 9);
        const auto at = text.find ("keySource=\"\"");
        ASSERT_NE (at, std::string::npos);
        text.replace (at, 13, "keySource=\"KICK\"");
        const auto length = static_cast<uint32_t> (text.size());
        bytes.resize (8);
        bytes.insert (bytes.end(), text.c_str(), text.c_str() + length + 1);
        std::memcpy (bytes.data() + 4, &length, 4);

        ASSERT_EQ (keyed.state().restore (keyed.handle, StateStore::retrieve, &saved, 0, nullptr), LV2_STATE_SUCCESS);
        keyed.play ({ 256 }); // the first run after the restore reports it
        EXPECT_EQ (keyed.latency, static_cast<float> (latency)) << "nominal block " << nominalBlock;
    }
}

TEST (Lv2Host, PortsSayTheirUnitsAsTheProductMeansThem)
{
    // Thresholds are levels in dBu, a unit LV2 lacks; output gain is a gain in dB.
    juce::StringArray lines;
    juce::File (QF8526_LV2_BINARY).getSiblingFile ("QF.8526.ttl").readLines (lines);
    juce::String symbol;
    std::map<juce::String, juce::String> units;
    for (const auto& line : lines)
        if (line.contains ("lv2:symbol"))
            symbol = line.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        else if (line.contains ("units:unit"))
            units[symbol] = line.fromFirstOccurrenceOf ("units:unit", false, false).trim();
    for (const char* threshold : { "thrA", "thrB" })
        EXPECT_TRUE (units[threshold].contains ("units:symbol \"dBu\"")) << threshold << ": " << units[threshold];
    EXPECT_TRUE (units["outA"].startsWith ("units:db")) << units["outA"];
    EXPECT_TRUE (units["atkA"].startsWith ("units:ms")) << units["atkA"];
}

namespace
{
/** This process's threads by id, with their names. */
std::map<std::string, std::string> threadsByName()
{
    std::map<std::string, std::string> threads;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        threads[task.getFileName().toStdString()] = task.getChildFile ("comm").loadFileAsString().trim().toStdString();
    return threads;
}

/** How often a thread has gone to sleep and been woken or preempted. */
long long switchesOf (const std::string& id)
{
    long long total = 0;
    juce::StringArray lines;
    juce::File ("/proc/self/task/" + id + "/status").readLines (lines);
    for (const auto& line : lines)
        if (line.contains ("ctxt_switches:"))
            total += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
    return total;
}
} // namespace

// A session's instances without windows share one message thread, which sleeps until a message
// comes: 32 instances add no thread but it and the framework's timer thread, and while nobody
// calls them it wakes no more often than the framework's queue polls on its own (every 2 s),
// where it once woke every millisecond.
TEST (Lv2Host, IdleInstancesShareOneThreadThatSleepsUntilAMessageComes)
{
    constexpr int kInstances = 32, kQueuePollMs = 2000;
    const auto before = threadsByName();
    std::vector<std::unique_ptr<Compressor>> instances;
    for (int i = 0; i < kInstances; ++i)
    {
        instances.push_back (std::make_unique<Compressor> (512));
        ASSERT_NE (instances.back()->handle, nullptr);
        instances.back()->play ({ 512 });
    }
    std::string messages;
    for (const auto& [id, name] : threadsByName())
    {
        if (name == "QF messages")
            messages = id;
        else
            EXPECT_TRUE (before.count (id) == 1 || name == "JUCE Timer") << "a new thread: " << name;
    }
    ASSERT_FALSE (messages.empty()) << "no message thread";
    const long long switches = switchesOf (messages);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const double elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    // Whatever the machine's load stretched the sleep to, the queue's own polls bound the wakes.
    EXPECT_LE (switchesOf (messages) - switches, 2 + static_cast<long long> (elapsedMs / kQueuePollMs));
}

// The window's meters as output control ports, for hosts that show no window: after each run
// they read what the processor's own meters read, here a processor run on the same tone beside
// the plug-in (the window shows the processor's figures).
TEST (Lv2Host, TheMeterPortsReadWhatTheWindowShows)
{
    Compressor plugin (512);
    ASSERT_NE (plugin.handle, nullptr);
    std::map<std::string, float> meters;
    for (const auto& port : testsupport::Lv2Plugin::describe (QF8526_LV2_BINARY))
        if (port.control && ! port.input && port.symbol != "latency")
            plugin.descriptor->connect_port (plugin.handle, static_cast<uint32_t> (port.index), &meters[port.symbol]);
    const std::map<std::string, float> settings{ { "thrA", -30.0f }, { "link", 1.0f }, { "gthrA", 0.0f } };
    for (const auto& [symbol, value] : settings)
        plugin.control (symbol.c_str()) = value;

    // Beside it, the processor with every bus on, as the LV2 wrapper has it, playing what play()
    // plays: each call the tone from its start, the side-chain silent.
    QF8526Processor beside;
    ASSERT_TRUE (beside.setBusesLayout (
        { { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() } }));
    for (const auto& [symbol, value] : settings)
        testsupport::setParam (beside, symbol, value);
    beside.prepareToPlay (kRate, 512);
    juce::AudioBuffer<float> block (4, 512);
    juce::MidiBuffer midi;
    for (int n = 0; n < 40; ++n)
    {
        plugin.play ({ 512 });
        block.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                block.setSample (c, i, 0.9f * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * i / kRate)));
        beside.processBlock (block, midi);
    }
    ASSERT_EQ (meters.size(), 9u) << "gain reduction, input, output and gate per strip, and the key";
    const auto shown = beside.readMeters();
    const char* strip[] = { "A", "B" };
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE (strip[k]);
        EXPECT_NEAR (meters.at (std::string ("gr") + strip[k]), shown.grDb[k], 0.01f);
        EXPECT_NEAR (meters.at (std::string ("inLevel") + strip[k]), shown.inDb[k], 0.01f);
        EXPECT_NEAR (meters.at (std::string ("outLevel") + strip[k]), shown.outDb[k], 0.01f);
        EXPECT_NEAR (meters.at (std::string ("gate") + strip[k]), shown.gateGain[k], 1e-4f);
    }
    EXPECT_GT (meters.at ("grA"), 10.0f) << "a loud tone 30 dB over the threshold";
    EXPECT_EQ (meters.at ("keyOn"), beside.hasKeySignal() ? 1.0f : 0.0f);
}

// The variant for hosts that give a plug-in no side-chain: the main pair alone, QF.8526's controls
// under the same symbols and indexes, QF.8526's saved state (a state QF.8526 saved restores into
// it and saves back the same), and keyed from a sender on the key bus it compresses by it.
TEST (Lv2Host, ThePlainVariantTakesQf8526sControlsAndStateAndKeysFromTheKeyBus)
{
    const auto full = testsupport::Lv2Plugin::describe (QF8526_LV2_BINARY);
    const auto plain = testsupport::Lv2Plugin::describe (QF8526_PLAIN_LV2_BINARY);
    const auto audioInputs = [] (const std::vector<testsupport::Lv2Port>& ports)
    {
        std::vector<std::string> symbols;
        for (const auto& port : ports)
            if (port.input && ! port.control && ! port.atom)
                symbols.push_back (port.symbol);
        return symbols;
    };
    EXPECT_EQ (audioInputs (plain), (std::vector<std::string>{ "in_l", "in_r" }));
    EXPECT_EQ (audioInputs (full).size(), 4u);
    for (int i = 0; i < kControls; ++i)
        EXPECT_EQ (plain.at (static_cast<size_t> (i)).symbol, full.at (static_cast<size_t> (i)).symbol) << i;

    // QF.8526's settings with a key bus sender chosen, saved as QF.8526 saves them.
    const std::string sender = "PLAIN" + std::to_string (::getpid() % 100000);
    QF8526Processor settings;
    settings.setKeySource (sender);
    juce::MemoryBlock blob;
    settings.getStateInformation (blob);

    testsupport::Lv2Plugin p (QF8526_PLAIN_LV2_BINARY, kRate, 256);
    ASSERT_NE (p.handle(), nullptr);
    StateStore saved;
    const auto* bytes = static_cast<const char*> (blob.getData());
    saved.properties[p.host().urid ("https://quarterfold.example/plugins/qf8526#state")] = {
        { bytes, bytes + blob.getSize() }, p.host().urid (LV2_ATOM__Chunk)
    };
    ASSERT_EQ (p.restore (saved), LV2_STATE_SUCCESS);
    StateStore again;
    ASSERT_EQ (p.save (again), LV2_STATE_SUCCESS);
    ASSERT_EQ (again.properties.size(), 1u);
    EXPECT_EQ (again.properties.begin()->first, p.host().urid ("https://quarterfold.example/plugins/qf8526#state"));
    EXPECT_EQ (again.properties.begin()->second.bytes, std::vector<char> (bytes, bytes + blob.getSize()));

    // A loud sender on the key bus, a quiet programme: the detectors hear the key.
    keybus::Writer writer;
    writer.stageName (sender);
    ASSERT_NE (writer.ensureSlot(), nullptr) << "no key bus";
    const std::vector<float> loud (256, 0.9f);
    p.control ("key") = 1.0f;
    p.control ("thrA") = -30.0f;
    p.signal = [] (long long frame)
    { return 0.001f * static_cast<float> (std::sin (0.05 * static_cast<double> (frame))); };
    for (int n = 0; n < 60; ++n)
    {
        writer.writeBlock (loud.data(), loud.data(), 256, 0, false);
        p.run (256);
    }
    EXPECT_EQ (p.control ("keyOn"), 1.0f);
    EXPECT_GT (p.control ("grA"), 10.0f) << "the key 40 dB over the threshold";
}

// A host that keeps no state (PipeWire's filter-chain) sets controls only: started with its key
// switch on and no source chosen, the plain variant listens for "SEND", what every unnamed QF.SEND
// publishes as, and reports the key bus path's latency (49 + one nominal block); with the switch
// off it stays as it was, without that latency. A restored state's source is kept as it is, and
// QF.8526 itself keeps its side-chain.
TEST (Lv2Host, ThePlainVariantStartedKeyedWithoutAStateListensForTheUnnamedSender)
{
    struct Case
    {
        const char* what;
        const char* binary;
        float keySwitch;
        const char* restoredSource; // null: no state restored
        const char* keySource;      // what the instance then saves
        float latency;
    };
    const Case cases[]{
        { "plain, keyed, no state", QF8526_PLAIN_LV2_BINARY, 1.0f, nullptr, "SEND", 49.0f + 256.0f },
        { "plain, not keyed, no state", QF8526_PLAIN_LV2_BINARY, 0.0f, nullptr, "", 49.0f },
        { "plain, keyed, a state naming VOX", QF8526_PLAIN_LV2_BINARY, 1.0f, "VOX", "VOX", 49.0f + 256.0f },
        { "plain, keyed, a state choosing no sender", QF8526_PLAIN_LV2_BINARY, 1.0f, "", "", 49.0f },
        { "QF.8526, keyed, no state", QF8526_LV2_BINARY, 1.0f, nullptr, "", 49.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        testsupport::Lv2Plugin p (c.binary, kRate, 256, false);
        ASSERT_NE (p.handle(), nullptr);
        if (c.restoredSource != nullptr)
        {
            QF8526Processor settings;
            settings.setKeySource (c.restoredSource);
            juce::MemoryBlock blob;
            settings.getStateInformation (blob);
            StateStore store; // under QF.8526's property, which both variants save and read
            const auto* bytes = static_cast<const char*> (blob.getData());
            store.properties[p.host().urid ("https://quarterfold.example/plugins/qf8526#state")] = {
                { bytes, bytes + blob.getSize() }, p.host().urid (LV2_ATOM__Chunk)
            };
            ASSERT_EQ (p.restore (store), LV2_STATE_SUCCESS);
        }
        p.control ("key") = c.keySwitch;
        p.activate();
        p.run (256);
        EXPECT_EQ (p.latency(), c.latency);
        StateStore saved;
        ASSERT_EQ (p.save (saved), LV2_STATE_SUCCESS);
        ASSERT_EQ (saved.properties.size(), 1u);
        const auto& bytes = saved.properties.begin()->second.bytes;
        QF8526Processor reader;
        reader.setStateInformation (bytes.data(), static_cast<int> (bytes.size()));
        EXPECT_EQ (reader.getKeySource(), c.keySource);
    }
}

// Ardour's inline display: the host offers its queue_draw feature, the compressor asks it to draw
// when its reduction moves, and the picture it renders on request (allocating nothing) shows each
// strip's gain reduction as a bar filled from the left, full at 20 dB: strip A reduces a loud
// tone, strip B (its threshold far above the tone) does not.
TEST (Lv2Host, TheMixerStripPictureShowsEachStripsGainReduction)
{
    struct Queue
    {
        int asked = 0;
        lv2::InlineQueueDraw feature{ this, [] (void* h) { ++static_cast<Queue*> (h)->asked; } };
    } queue;
    testsupport::Lv2HostFeatures host (256);
    const LV2_Feature queueFeature{ lv2::kInlineDisplayQueueDraw, &queue.feature };
    std::vector<const LV2_Feature*> features;
    for (auto* const* f = host.features(); *f != nullptr; ++f)
        features.push_back (*f);
    features.push_back (&queueFeature);
    features.push_back (nullptr);

    juce::DynamicLibrary library;
    ASSERT_TRUE (library.open (QF8526_LV2_BINARY));
    auto* entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)> (library.getFunction ("lv2_descriptor"));
    const LV2_Descriptor& d = *entry (0);
    const auto* display =
        static_cast<const lv2::InlineDisplayInterface*> (d.extension_data (lv2::kInlineDisplayInterface));
    ASSERT_NE (display, nullptr);
    LV2_Handle h = d.instantiate (&d, kRate, "", features.data());
    ASSERT_NE (h, nullptr);

    const auto ports = testsupport::Lv2Plugin::describe (QF8526_LV2_BINARY);
    std::vector<float> values (ports.size(), 0.0f), in (256), out (256);
    for (const auto& port : ports)
    {
        auto& value = values[static_cast<size_t> (port.index)];
        value = port.control && port.input ? port.defaultValue : 0.0f;
        if (port.symbol == "thrA")
            value = -2.0f; // the tone's peak is +17 dBu
        if (port.symbol == "thrB")
            value = 20.0f;
        if (port.symbol == "link")
            value = 0.0f; // the strips apart
        d.connect_port (h, static_cast<uint32_t> (port.index),
                        port.control     ? static_cast<void*> (&value)
                            : port.input ? static_cast<void*> (in.data())
                                         : out.data());
    }
    d.activate (h);
    for (int n = 0; n < 40; ++n)
    {
        for (int i = 0; i < 256; ++i)
            in[static_cast<size_t> (i)] =
                0.9f * static_cast<float> (std::sin (2.0 * M_PI * 1000.0 * (n * 256 + i) / kRate));
        d.run (h, 256);
    }
    EXPECT_GT (queue.asked, 0) << "the host was never asked to draw";
    const auto valueOf = [&] (const char* symbol)
    {
        for (const auto& port : ports)
            if (port.symbol == symbol)
                return values[static_cast<size_t> (port.index)];
        return -1.0f;
    };
    const float grA = valueOf ("grA");
    ASSERT_GT (grA, 5.0f);
    ASSERT_LT (grA, 19.0f);
    EXPECT_LT (valueOf ("grB"), 1.0f);

    const lv2::InlineSurface* picture = nullptr;
    {
        testsupport::ScopedAllocationCount allocations;
        picture = display->render (h, 120, 60);
        EXPECT_EQ (allocations.count(), 0);
    }
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->width, 120);
    EXPECT_LE (picture->height, 60);
    const auto pixel = [&] (int x, int y)
    { return reinterpret_cast<const uint32_t*> (picture->data + y * picture->stride)[x]; };
    // Bars 6 pixels high from 3 pixels in, 3 apart, across the picture less 3 pixels each side.
    constexpr uint32_t kBar = 0xffcbb8ff, kTrack = 0xff26282c;
    const int filledTo = 3 + static_cast<int> (std::lround (grA / 20.0f * 114.0f));
    EXPECT_EQ (pixel (4, 6), kBar);
    EXPECT_EQ (pixel (filledTo - 2, 6), kBar);
    EXPECT_EQ (pixel (filledTo + 2, 6), kTrack);
    EXPECT_EQ (pixel (10, 15), kTrack); // strip B: less than a decibel

    EXPECT_EQ (display->render (h, 0, 60), nullptr); // a size of nothing
    d.deactivate (h);
    d.cleanup (h);
}
