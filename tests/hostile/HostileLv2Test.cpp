// Both LV2 plug-ins through their C entry points, handed what a careless or hostile host,
// session or preset can hand them. Each case runs in a forked child: a crash or a hang fails
// that case and the table goes on. After each, the call has returned, a refused input has
// changed nothing, the output is finite and the next save is sane.
#include "HostileInput.h"
#include "support/Lv2Plugin.h"
#include "support/TestHelpers.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>

using namespace hostile;
using testsupport::Lv2Plugin;
using testsupport::StateStore;

namespace
{
// Both come from numeric_limits, so they are quiet constants that raise nothing when a control
// port is set to them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN(), kInf = std::numeric_limits<float>::infinity();

/** One plug-in per child, made on its first case; QF.SEND is named after the process. */
struct Subject
{
    // A reference, so the product table entry must outlive the Subject; the tests bind it to the
    // loop variable over kProducts.
    const Product& product;
    // Null until get() runs. The other methods dereference it unchecked, so a case calls get()
    // before saved(), restoreBlob() or after().
    std::unique_ptr<Lv2Plugin> plugin;
    StateStore before;

    // Builds the plug-in on the first call and hands back the same one afterwards, so whatever a
    // case leaves behind is there for the next case in the same child. That is why the cases
    // compare against a save taken just before their input, not against a fixed default.
    Lv2Plugin& get()
    {
        if (plugin == nullptr)
        {
            // The order matters: restoreBlob() needs the pointer set, and the sender's own state
            // has to be in place before the first block runs, or that block would run without the
            // name of this process.
            plugin = std::make_unique<Lv2Plugin> (product.lv2Binary);
            if (std::string (product.stateRoot) == "QFSEND")
                restoreBlob (ownSenderState());
            // One block before the first save, so that a case starts from a plug-in that has
            // already processed audio.
            plugin->run (256);
        }
        return *plugin;
    }

    // Passes the blob on unchanged; earlierForm selects the older way of storing the same state.
    // The status is the plug-in's own, so callers decide whether success is a failure of the test.
    LV2_State_Status restoreBlob (const juce::MemoryBlock& blob, bool earlierForm = false)
    {
        return plugin->restoreBlob (blob, earlierForm);
    }

    // Returns the raw bytes of the first property in the store, or an empty vector when the
    // plug-in stored nothing. Two results can therefore be compared byte for byte.
    std::vector<char> saved()
    {
        StateStore store;
        plugin->save (store);
        return store.properties.empty() ? std::vector<char>{} : store.properties.begin()->second.bytes;
    }

    /** The checks after a case: output finite, the next save sane, and unchanged when refused. */
    std::string after (const std::vector<char>& savedBefore, bool refused)
    {
        // Audio runs before anything is checked, so that a value the plug-in only picks up while
        // processing reaches both the output and the save below.
        plugin->run (512);
        for (int o = 0; o < 2; ++o)
            if (auto bad = finite (plugin->output (o), "output"); ! bad.empty())
                return bad;
        // Saved after the block, so it shows the state as it stands once the input has been worked
        // through.
        const auto now = saved();
        // The bytes are compared only for refused input. With refused false, savedBefore plays no
        // part and a changed state is accepted as long as it is sane.
        if (refused && now != savedBefore)
            return "a refused input changed the state";
        // Gathers the declared range of each control input under its symbol, so that sane() can
        // hold the saved values against the plug-in's own limits instead of a second list kept
        // here.
        std::map<juce::String, std::pair<float, float>> bounds;
        for (const auto& port : plugin->ports())
            if (port.control && port.input)
                bounds[port.symbol] = { port.minimum, port.maximum };
        // The last check gives the result of the whole method: an empty string passes, and other
        // text is the reason for the failure.
        return sane (now.data(), now.size(), product.stateRoot, bounds);
    }
};

// Labels a case with the product and the first member of its table row. The table may hold pairs
// of any second type; i must be a valid row, since the subscript is not checked.
template <typename Table> std::string nameOf (const Product& product, const Table& table, int i)
{
    return std::string (product.name) + ", " + table[static_cast<size_t> (i)].first;
}
} // namespace

TEST (HostileLv2, StatesWithADocumentTypeAreRefusedUnderEitherKey)
{
    for (const auto& product : kProducts)
    {
        // Left empty in the parent on purpose: the plug-in is made inside the case function, so it
        // is loaded and run in the child and a crash stays there.
        Subject subject{ product, nullptr, {} };
        const auto texts = testsupport::documentTypeTexts (product.stateRoot);
        // Each text is used twice, once under each key. Case i takes text i / 2, and odd cases use
        // the earlier form: case 5 is text 2 in the earlier form, case 4 the same text in the
        // current one.
        const int count = static_cast<int> (texts.size()) * 2;
        expectNone (testsupport::runForked (
                        count,
                        [&] (int i)
                        {
                            // Called for its effect alone: it makes the plug-in that saved() and
                            // restoreBlob() dereference.
                            auto& plugin = subject.get();
                            (void)plugin;
                            // Taken anew in each case, because earlier cases in this child have
                            // used the same plug-in.
                            const auto before = subject.saved();
                            const auto status = subject.restoreBlob (
                                testsupport::stateBlob (texts[static_cast<size_t> (i / 2)].second.c_str()), i % 2 == 1);
                            // Two separate demands: the status must not be success, and after()
                            // then makes sure that a refusal really left the state as it was.
                            // Either one alone could hold while the other fails.
                            if (status == LV2_STATE_SUCCESS)
                                return std::string ("restore reported success");
                            return subject.after (before, true);
                        }),
                    [&] (int i) { return nameOf (product, texts, i / 2) + (i % 2 == 1 ? " (earlier form)" : ""); });
    }
}

TEST (HostileLv2, EarlierFormTextsWithABadLengthPrefixAreRefused)
{
    // The number before the dot is the byte count and four characters carry three bytes, so 3.AAAA
    // is well formed and fails only as a state. The others break one thing at a time: 12. promises
    // bytes that are not there, 1.AAAAAAAA carries six bytes for a count of one, 2147483648 is one
    // more than a signed 32-bit number holds, 4294967295 wraps to 0 if one is added in 32 bits,
    // and the twenty digits do not fit 64 bits.
    const std::vector<std::pair<std::string, std::string>> texts{
        { "negative", "-1.AAAA" },
        { "negative, nothing after", "-5." },
        { "2^32 - 1", "4294967295." },
        { "2^31", "2147483648.AAAA" },
        { "twenty digits", "99999999999999999999.AAAA" },
        { "2^64 - 1", "18446744073709551615.AAAA" },
        { "longer than the text", "12." },
        { "shorter than the text", "1.AAAAAAAA" },
        { "one character short", "3.AAA" },
        { "no length", ".AAAA" },
        { "no dot", "AAAA" },
        { "empty", "" },
        { "zero", "0." },
        { "signed", "+3.AAAA" },
        { "spaced", " 3.AAAA" },
        { "outside the alphabet", "3.AA*A" },
        { "three bytes that are no state", "3.AAAA" },
    };
    for (const auto& product : kProducts)
    {
        Subject subject{ product, nullptr, {} };
        expectNone (
            testsupport::runForked (
                static_cast<int> (texts.size()),
                [&] (int i)
                {
                    // Fetched before saved(), which needs the plug-in to exist.
                    auto& plugin = subject.get();
                    const auto before = subject.saved();
                    const auto& text = texts[static_cast<size_t> (i)].second;
                    // The property is written by hand, not through restoreBlob(), because the
                    // malformed text itself has to reach the plug-in and not a valid encoding of
                    // some bytes.
                    StateStore store;
                    auto& host = plugin.host();
                    // The key is the plug-in's URI with :StateString after it, and key and type
                    // are mapped by the plug-in's own host, so that the numbers mean the same to
                    // both sides. The size takes in the closing null: the empty text is handed
                    // over as one byte, not as none.
                    store.properties[host.urid ((std::string (plugin.descriptor().URI) + ":StateString").c_str())] = {
                        { text.c_str(), text.c_str() + text.size() + 1 }, host.urid (LV2_ATOM__String)
                    };
                    if (plugin.restore (store) == LV2_STATE_SUCCESS)
                        return std::string ("restore reported success");
                    // Reached only after a refusal, so the state has to match the save taken above
                    // byte for byte.
                    return subject.after (before, true);
                }),
            [&] (int i) { return nameOf (product, texts, i); });
    }
}

TEST (HostileLv2, ControlPortsTakeAnyValueAndTheStateStaysInRange)
{
    // Covers what range checks tend to miss: a NaN compares false with everything, so a plain
    // less-than or greater-than test lets it through; the infinities and the largest floats
    // overflow in later arithmetic; 1e-45f is a denormal just above zero.
    const float values[]{ kNaN, kInf, -kInf, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, 1e-45f };
    for (const auto& product : kProducts)
    {
        // Read from the binary without a Subject, because the parent needs the port list to count
        // the cases and to name them.
        const auto ports = Lv2Plugin::describe (product.lv2Binary);
        std::vector<int> controls;
        for (const auto& port : ports)
            if (port.control && port.input)
                controls.push_back (port.index);
        // Cases run through the values port by port. With eight values, case 19 is controls[2] (19
        // / 8) set to values[3] (19 % 8), which is 1e30. The naming function below repeats the
        // same division and must stay in step.
        const int perPort = static_cast<int> (std::size (values));
        Subject subject{ product, nullptr, {} };
        expectNone (testsupport::runForked (static_cast<int> (controls.size()) * perPort,
                                            [&] (int i)
                                            {
                                                auto& plugin = subject.get();
                                                const auto before = subject.saved();
                                                // A reference to the buffer behind the port, so the
                                                // assignment below is what the plug-in reads in its
                                                // next run, just as a host would write it.
                                                float& control =
                                                    plugin.control (controls[static_cast<size_t> (i / perPort)]);
                                                // Put back after the checks, since the next case in
                                                // this child uses the same plug-in and would
                                                // otherwise be tested with two odd ports at once.
                                                const float kept = control;
                                                control = values[i % perPort];
                                                // Passed as not refused: a port value may well
                                                // change the state. What counts is that the output
                                                // stays finite and the saved values stay in their
                                                // ports' ranges.
                                                auto result = subject.after (before, false);
                                                control = kept;
                                                return result;
                                            }),
                    [&] (int i)
                    {
                        return std::string (product.name) + ", port "
                            + ports[static_cast<size_t> (controls[static_cast<size_t> (i / perPort)])].symbol + " = "
                            + std::to_string (values[i % perPort]);
                    });
    }
}

TEST (HostileLv2, PortIndexesOutsideTheListAreIgnored)
{
    // Read as signed numbers the first three are -1, the lowest int and the highest int, so a
    // check made after a conversion to int is tried from both ends. 1000 is a plain index past the
    // list.
    const uint32_t indexes[]{ 0xffffffffu, 0x80000000u, 0x7fffffffu, 1000u };
    for (const auto& product : kProducts)
    {
        // The first index past the end, used as the last case; it catches a comparison that is off
        // by one.
        const auto portCount = static_cast<uint32_t> (Lv2Plugin::describe (product.lv2Binary).size());
        Subject subject{ product, nullptr, {} };
        // One case more than the array holds: cases 0 to 3 take an index from it, and case 4 takes
        // portCount.
        const int count = static_cast<int> (std::size (indexes)) + 1;
        expectNone (testsupport::runForked (count,
                                            [&] (int i)
                                            {
                                                auto& plugin = subject.get();
                                                const auto before = subject.saved();
                                                // A pattern that audio is not expected to produce by
                                                // chance, in a buffer longer than the block that
                                                // after() runs, so a write by the plug-in shows up
                                                // as a changed value.
                                                std::vector<float> sentinel (4096, 1234.5f);
                                                const uint32_t index =
                                                    i < static_cast<int> (std::size (indexes)) ? indexes[i] : portCount;
                                                plugin.descriptor().connect_port (plugin.handle(), index,
                                                                                  sentinel.data());
                                                // This has to come before the scan below: it runs
                                                // the audio, and only a run would write through a
                                                // port that had been connected after all.
                                                auto result = subject.after (before, true);
                                                for (const float s : sentinel)
                                                    if (s != 1234.5f && result.empty())
                                                        result = "the plug-in wrote through an ignored port";
                                                // The text from after() wins over the sentinel's, so
                                                // the first failure found is the one reported.
                                                return result;
                                            }),
                    [&] (int i) { return std::string (product.name) + ", port index case " + std::to_string (i); });
    }
}

TEST (HostileLv2, RatesOutsideWhatTheChainRunsAreRefusedAndRunningBeforeActivatingIsSilent)
{
    // The pairs 7999 with 8000 and 768001 with 768000 pin down both limits: each limit itself is
    // accepted and a value 1 Hz outside it is refused. NaN needs a case of its own because it
    // fails every ordered comparison.
    const std::vector<std::pair<std::string, double>> refused{
        { "0", 0.0 },       { "negative", -48000.0 }, { "NaN", std::nan ("") },  { "infinite", HUGE_VAL },
        { "1e300", 1e300 }, { "1 Hz", 1.0 },          { "below 8 kHz", 7999.0 }, { "above 768 kHz", 768001.0 },
    };
    const std::vector<std::pair<std::string, double>> accepted{ { "8 kHz", 8000.0 }, { "768 kHz", 768000.0 } };
    for (const auto& product : kProducts)
    {
        // Eight refused rates, two accepted ones and the idle run make eleven cases: 0 to 7 must
        // not instantiate, 8 and 9 must run, and 10 runs without activating. The naming function
        // splits the numbers the same way.
        const int count = static_cast<int> (refused.size() + accepted.size()) + 1;
        expectNone (
            testsupport::runForked (count,
                                    [&] (int i) -> std::string
                                    {
                                        const auto n = static_cast<size_t> (i);
                                        // A refusal shows as a null handle. The plug-in object is
                                        // a temporary and is gone once the answer has been formed.
                                        if (n < refused.size())
                                            return Lv2Plugin (product.lv2Binary, refused[n].second).handle() == nullptr
                                                ? ""
                                                : "instantiated";
                                        if (n < refused.size() + accepted.size())
                                        {
                                            // The refused cases come first in the numbering, so
                                            // their count is taken off: case 9 becomes
                                            // accepted[1], 768 kHz.
                                            Lv2Plugin plugin (product.lv2Binary, accepted[n - refused.size()].second);
                                            if (plugin.handle() == nullptr)
                                                return "refused";
                                            plugin.run (4096);
                                            return finite (plugin.output (0), "output");
                                        }
                                        // Made without activating, unlike the other cases here, so
                                        // that the run below reaches a plug-in whose processing
                                        // has not been prepared.
                                        Lv2Plugin idle (product.lv2Binary, 48000.0, 0, false);
                                        idle.run (512);
                                        // Compared with exact zero, not a small threshold: silence
                                        // here means that no signal is written at all.
                                        for (const float s : idle.output (0))
                                            if (s != 0.0f)
                                                return "a run before activating made sound";
                                        return {};
                                    }),
            [&] (int i)
            {
                const auto n = static_cast<size_t> (i);
                return std::string (product.name) + ", "
                    + (n < refused.size()                         ? "rate " + refused[n].first
                           : n < refused.size() + accepted.size() ? "rate " + accepted[n - refused.size()].first
                                                                  : std::string ("run before activate"));
            });
    }
}

// Broken feature lists, as a host with a bug hands them over: an entry with no URI, a feature with
// no data, a URID map or a resize feature whose function is null. Each counts as not offered: the
// plug-in instantiates without it and runs, and its window (with no display here) is refused
// without a crash.
TEST (HostileLv2, FeaturesWithNoUriNoDataOrANullFunctionCountAsNotOffered)
{
    // The features below store only the addresses of these structs, so they are locals of the test
    // and outlive the lists and the cases that use them.
    const LV2_URID_Map nullMap{ nullptr, nullptr };
    const LV2UI_Resize nullResize{ nullptr, nullptr };
    // The data pointer is valid and only the URI is null, so code that compares the URI before
    // looking at it would crash here.
    const LV2_Feature noUri{ nullptr, const_cast<LV2_URID_Map*> (&nullMap) };
    const LV2_Feature mapWithoutData{ LV2_URID__map, nullptr };
    const LV2_Feature mapWithoutFunction{ LV2_URID__map, const_cast<LV2_URID_Map*> (&nullMap) };
    const LV2_Feature optionsWithoutData{ LV2_OPTIONS__options, nullptr };
    const LV2_Feature resizeWithoutFunction{ LV2_UI__resize, const_cast<LV2UI_Resize*> (&nullResize) };
    const std::vector<std::pair<std::string, std::vector<const LV2_Feature*>>> lists{
        { "an entry with no URI", { &noUri } },
        { "a map with no data", { &mapWithoutData } },
        { "a map with a null function", { &mapWithoutFunction, &optionsWithoutData } },
        { "options with no data", { &optionsWithoutData } },
        { "a resize with a null function", { &noUri, &resizeWithoutFunction } },
    };
    for (const auto& product : kProducts)
    {
        expectNone (testsupport::runForked (
                        static_cast<int> (lists.size()),
                        [&] (int i) -> std::string
                        {
                            // A copy, because the closing null is added to it; the shared list
                            // stays unterminated and is copied again for the window.
                            auto features = lists[static_cast<size_t> (i)].second;
                            // LV2 feature arrays have no count and end at a null pointer, so
                            // without this the plug-in would read past the vector.
                            features.push_back (nullptr);
                            // An instance made with the usual features. It lends the descriptor,
                            // the port list and later a live handle for the window, while the
                            // instance under test is made by hand next to it.
                            Lv2Plugin host (product.lv2Binary, 48000.0, 0, false);
                            const LV2_Descriptor& plugin = host.descriptor();
                            LV2_Handle handle = plugin.instantiate (&plugin, 48000.0, "", features.data());
                            if (handle == nullptr)
                                return "refused to instantiate";
                            // Four blocks of 256 samples and 64 control values, shared out by port
                            // index: audio port 5 gets block 1 (5 % 4) and control port 70 gets
                            // value 6 (70 % 64). Ports may share memory, which does no harm as
                            // only a crash is looked for.
                            std::vector<float> audio (4 * 256, 0.25f), controls (64, 0.0f);
                            // All the ports are connected before activating, so that the run does
                            // not meet a port with no buffer.
                            for (const auto& port : host.ports())
                                plugin.connect_port (handle, static_cast<uint32_t> (port.index),
                                                     port.control
                                                         ? &controls[static_cast<size_t> (port.index) % controls.size()]
                                                         : audio.data() + 256 * (static_cast<size_t> (port.index) % 4));
                            // LV2's order for an instance: activate, run, deactivate, then
                            // cleanup, after which the handle must not be used again.
                            plugin.activate (handle);
                            plugin.run (handle, 256);
                            plugin.deactivate (handle);
                            plugin.cleanup (handle);

                            // The window: instance access given, the rest of the list as broken as before.
                            LV2UI_Widget widget = nullptr;
                            // Points at the host's own instance, since the one made by hand above
                            // has already been cleaned up.
                            const LV2_Feature access{ LV2_INSTANCE_ACCESS_URI, host.handle() };
                            auto uiFeatures = lists[static_cast<size_t> (i)].second;
                            uiFeatures.push_back (&access);
                            uiFeatures.push_back (nullptr);
                            // May be null, and then the window part is skipped and the case still
                            // passes.
                            const LV2UI_Descriptor* ui = host.windowDescriptor();
                            // A null window is an accepted answer, as is a real one, which is
                            // cleaned up at once; the case fails here only by crashing or hanging.
                            if (ui != nullptr)
                                if (LV2UI_Handle window = ui->instantiate (
                                        ui, "", "", [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {},
                                        nullptr, &widget, uiFeatures.data()))
                                    ui->cleanup (window);
                            return {};
                        }),
                    [&] (int i) { return nameOf (product, lists, i); });
    }
}
