// Both VST3 plug-ins through the plain VST3 interfaces of their exported entry point, handed
// what a careless or hostile host, project or preset can hand them. Each case runs in a forked
// child: a crash or a hang fails that case and the table goes on. After each, the call has
// returned, a refused input has changed nothing, the output is finite and the next save is sane.
#include "HostileInput.h"
#include "support/TestHelpers.h"
#include "support/Vst3Host.h"

#include <cmath>
#include <limits>
#include <memory>
#include <sys/mman.h>

using namespace hostile;
using namespace Steinberg;
using testsupport::Vst3Plugin;

namespace
{
constexpr double kRate = 48000.0;
// Both the longest block announced to the plug-in at start and the length of an ordinary call, so
// a longer call breaks the announcement: 128 * kBlock is 65536 frames after announcing 512.
constexpr int32 kBlock = 512;

// These sizes locate the fields at the end of a saved stream by counting back from it: the magic
// comes last, with the length of the private section right before it.
constexpr size_t kMagicBytes = testsupport::kStateMagicBytes, kLengthBytes = testsupport::kStateLengthBytes;

/** One plug-in per child, made and started on its first case; QF.SEND is named after the process. */
struct Subject
{
    const Product& product;
    // Stays null in the test's own process. The case lambdas hold the Subject by reference but run
    // after the fork, so the plug-in that get() makes exists in the child alone.
    std::unique_ptr<Vst3Plugin> plugin;

    // Makes the plug-in on the first call and hands back the same one afterwards. Cases that share
    // a child therefore share its state, which is why each case saves its own "before" instead of
    // relying on a fresh plug-in.
    Vst3Plugin& get()
    {
        if (plugin == nullptr)
        {
            plugin = std::make_unique<Vst3Plugin> (product.vst3Binary);
            // The sender gets a state of its own before it is started, so its first block already
            // runs with that state. The other product starts from its defaults.
            if (std::string (product.stateRoot) == "QFSEND")
            {
                const auto own = ownSenderState();
                const auto* bytes = static_cast<const char*> (own.getData());
                plugin->restore ({ bytes, bytes + own.getSize() });
            }
            plugin->start (kRate, kBlock);
            // One ordinary block runs before the first case, so the hostile input meets a plug-in
            // that is already processing and the "before" state is saved from a running one.
            plugin->process (kBlock);
        }
        return *plugin;
    }

    /** The checks after a case: output finite, the next save sane, and unchanged when refused. */
    std::string after (const std::vector<char>& savedBefore, bool refused)
    {
        // The block runs after the hostile call, so the samples checked below show what that call
        // left behind in the plug-in, not what it played earlier.
        plugin->process (kBlock);
        for (int c = 0; c < 2; ++c)
            if (auto bad = finite (plugin->output (c), "output"); ! bad.empty())
                return bad;
        // Saved after the extra block as well, so a change that takes effect only during
        // processing still shows in the comparison.
        const auto now = plugin->state();
        // The whole stream is compared byte by byte, the private section included. An accepted
        // input may change the state, so it skips this check and must only pass the sanity check
        // that follows.
        if (refused && now != savedBefore)
            return "a refused input changed the state";
        // processorPart gives the length of the processor's part, which starts at byte 0, so the
        // sanity check sees that part without the section behind it.
        return sane (now.data(), testsupport::processorPart (now), product.stateRoot);
    }
};

/** A saved stream with the processor's part replaced by blob, the bypass section kept. */
std::vector<char> withOurPart (const std::vector<char>& saved, const juce::MemoryBlock& blob)
{
    return testsupport::withProcessorPart (saved, blob.getData(), blob.getSize());
}

/** Every size field of a saved stream with each bit flipped in turn, the private value tree
    with each bit of each byte flipped, and the stream cut at every length. */
std::vector<std::pair<std::string, std::vector<char>>> damagedStreams (const std::vector<char>& saved)
{
    std::vector<std::pair<std::string, std::vector<char>>> streams;
    // The offsets follow the stream's order: the processor's part, the marker, the private
    // section, its length, the magic. The length of the first part is thus also the offset of the
    // marker, and the private section's length field is found from the end. The subtraction is
    // unsigned, so the caller must rule out a stream too short for it.
    const size_t ours = testsupport::processorPart (saved), marker = ours,
                 lengthField = saved.size() - kMagicBytes - kLengthBytes;
    // Adds one stream per bit of the range, each a fresh copy of the save with just that bit
    // changed, so a failing case names the exact bit.
    const auto flipBits = [&] (const std::string& field, size_t from, size_t bytes)
    {
        for (size_t bit = 0; bit < bytes * 8; ++bit)
        {
            auto damaged = saved;
            // Bit 13, for example, is in byte from + 1 with the mask 1 << 5, which is 32. The
            // exclusive or is done in int, hence the cast back to char.
            damaged[from + bit / 8] = static_cast<char> (damaged[from + bit / 8] ^ (1 << (bit % 8)));
            streams.push_back ({ field + ", bit " + std::to_string (bit), damaged });
        }
    };
    // Bytes 4 to 7 of the stream, which makes 32 streams.
    flipBits ("our text length", 4, 4);
    flipBits ("the section's marker", marker, kLengthBytes);
    flipBits ("the private section's length", lengthField, kLengthBytes);
    // The private section is what lies between the end of the marker and the start of its length
    // field, so its size is the difference of the two offsets less the marker's own bytes.
    flipBits ("the private section", marker + kLengthBytes, lengthField - marker - kLengthBytes);
    // Starts with the empty stream and ends one byte short of the whole. The complete save is left
    // out because it is not damaged.
    for (size_t cut = 0; cut < saved.size(); ++cut)
        streams.push_back (
            { "cut at " + std::to_string (cut), { saved.begin(), saved.begin() + static_cast<std::ptrdiff_t> (cut) } });
    return streams;
}

/** The largest magnitude among the samples. */
float peak (const std::vector<float>& samples)
{
    // Starting at zero makes an empty buffer count as silent. A NaN sample is passed over, since
    // the comparison inside std::max is false for it, so finiteness has to be checked separately.
    float most = 0.0f;
    for (const float x : samples)
        most = std::max (most, std::abs (x));
    return most;
}

std::vector<Vst::ParamID> parameterIds (Vst3Plugin& plugin)
{
    // The ids come in the controller's index order, and an index whose info is refused is left
    // out. Cases pick a parameter by its position in this list, so the list in the child must be
    // as long as the one that was counted beforehand.
    std::vector<Vst::ParamID> ids;
    auto& controller = plugin.getController();
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        if (controller.getParameterInfo (i, info) == kResultOk)
            ids.push_back (info.id);
    }
    return ids;
}

/** How many parameters a product has, counted in a child: no plug-in runs in the test's process. */
int parameterCount (const Product& product)
{
    // The count crosses from the child to the test as text. std::stoi throws if that text does not
    // begin with a number.
    return std::stoi (testsupport::inChild (
        [&]
        {
            Vst3Plugin probe (product.vst3Binary);
            return std::to_string (parameterIds (probe).size());
        }));
}
} // namespace

TEST (HostileVst3, StatesWithADocumentTypeAreRefused)
{
    for (const auto& product : kProducts)
    {
        Subject subject{ product, nullptr };
        // The texts are built before the fork, so the child that runs a case and the parent that
        // names it index the same table.
        const auto texts = testsupport::documentTypeTexts (product.stateRoot);
        // The first lambda runs in the child and returns an empty string for a pass or the reason
        // for a failure. The second turns a case number into the name shown with it.
        expectNone (testsupport::runForked (
                        static_cast<int> (texts.size()),
                        [&] (int i)
                        {
                            auto& plugin = subject.get();
                            // Saved anew for each case. The hostile text then replaces only the
                            // processor's part of this stream, so everything around it is what the
                            // plug-in has just written itself.
                            const auto before = plugin.state();
                            if (plugin.restore (withOurPart (
                                    before, testsupport::stateBlob (texts[static_cast<size_t> (i)].second.c_str())))
                                == kResultOk)
                                return std::string ("the refused state was answered kResultOk");
                            return subject.after (before, true);
                        }),
                    [&] (int i) { return std::string (product.name) + ", " + texts[static_cast<size_t> (i)].first; });
    }
}

TEST (HostileVst3, DamagedStateStreamsAreRefusedWhole)
{
    for (const auto& product : kProducts)
    {
        // The table is made from a real save, in a child like every case: no plug-in runs here.
        const auto saved = testsupport::inChild (
            [&]
            {
                // The plug-in here is a temporary that is never started, and its save is taken at
                // once. Building the string from iterators keeps the zero bytes, which a C string
                // would cut off.
                const auto bytes = Vst3Plugin (product.vst3Binary).state();
                return std::string (bytes.begin(), bytes.end());
            });
        // Has to come before damagedStreams, whose unsigned offsets would wrap round on a stream
        // shorter than its closing fields. A failure here ends the test for the remaining products
        // too.
        ASSERT_GT (saved.size(), kMagicBytes + 2 * kLengthBytes);
        const auto streams = damagedStreams ({ saved.begin(), saved.end() });
        Subject subject{ product, nullptr };
        expectNone (testsupport::runForked (static_cast<int> (streams.size()),
                                            [&] (int i)
                                            {
                                                auto& plugin = subject.get();
                                                const auto before = plugin.state();
                                                // Damage does not have to be refused: a flipped bit
                                                // may still leave a readable stream. What is
                                                // required depends on the answer, so it is kept for
                                                // the check below.
                                                const bool accepted =
                                                    plugin.restore (streams[static_cast<size_t> (i)].second)
                                                    == kResultOk;
                                                // A refusal must leave the state byte for byte as it
                                                // was. An accepted stream may change it, but the
                                                // output must still be finite and the next save
                                                // sane.
                                                return subject.after (before, ! accepted);
                                            }),
                    [&] (int i) { return std::string (product.name) + ", " + streams[static_cast<size_t> (i)].first; });
    }
}

// A state whose processor part the processor would refuse (cut short, garbage, empty, a blob
// with no root) is answered as refused, as an LV2 restore of it is, and changes nothing.
TEST (HostileVst3, StatesTheProcessorRefusesAreAnsweredAsRefused)
{
    // The order is tied to the branches on i below. "empty" is number 2 and has no branch, because
    // a part that nothing is appended to is already empty.
    const char* damage[]{ "cut in half", "garbage", "empty", "no root" };
    for (const auto& product : kProducts)
    {
        Subject subject{ product, nullptr };
        expectNone (testsupport::runForked (static_cast<int> (std::size (damage)),
                                            [&] (int i)
                                            {
                                                auto& plugin = subject.get();
                                                const auto before = plugin.state();
                                                // A well-formed blob with the product's own root.
                                                // Half of it is used for case 0, so there the cut is
                                                // the only thing wrong with it.
                                                const auto own = testsupport::stateBlob (
                                                    (std::string ("<") + product.stateRoot + " a=\"1\"/>").c_str());
                                                juce::MemoryBlock part;
                                                // Case 0 keeps the first half of the blob, case 1
                                                // repeats three bytes 300 times for 900 bytes, and
                                                // case 3 is a proper blob around a text that has no
                                                // root element.
                                                if (i == 0)
                                                    part.append (own.getData(), own.getSize() / 2);
                                                else if (i == 1)
                                                    for (int k = 0; k < 300; ++k)
                                                        part.append ("\x13\x7f\xee", 3);
                                                else if (i == 3)
                                                    part = testsupport::stateBlob ("   ");
                                                // The bypass section around the part is intact, so
                                                // the refusal has to come from the processor's part
                                                // and must reach the host as the answer to the
                                                // restore.
                                                if (plugin.restore (withOurPart (before, part)) == kResultOk)
                                                    return std::string ("answered kResultOk");
                                                return subject.after (before, true);
                                            }),
                    [&] (int i) { return std::string (product.name) + ", " + damage[i]; });
    }
}

TEST (HostileVst3, ValuesThatAreNotFiniteOrOutOfRangeNeverReachAParameter)
{
    const double values[]{ std::nan (""), -1.0, 2.0, HUGE_VAL, -HUGE_VAL, 1e300, -1e300 };
    // Seven values by two routes make 14 cases per parameter. Case 33 is parameter 33 / 14 = 2
    // with remainder 5, so value 5 / 2 = 2, which is 2.0, and being odd it goes through process.
    // Since 14 is even, i % 2 gives the route for every parameter.
    const int perParameter = static_cast<int> (std::size (values)) * 2; // through the controller and through process
    for (const auto& product : kProducts)
    {
        const int parameters = parameterCount (product);
        // With no parameters the table would be empty and the test would pass without trying
        // anything.
        ASSERT_GT (parameters, 0);
        Subject subject{ product, nullptr };
        expectNone (testsupport::runForked (parameters * perParameter,
                                            [&] (int i)
                                            {
                                                auto& plugin = subject.get();
                                                const auto id =
                                                    parameterIds (plugin)[static_cast<size_t> (i / perParameter)];
                                                const double value = values[(i % perParameter) / 2];
                                                const auto before = plugin.state();
                                                if (i % 2 == 0)
                                                    plugin.getController().setParamNormalized (id, value);
                                                else
                                                {
                                                    // The process route hands the value over as a
                                                    // parameter change inside a block, as host
                                                    // automation does, instead of calling the
                                                    // controller.
                                                    testsupport::ParameterChanges changes;
                                                    changes.add (id, value);
                                                    plugin.process (kBlock, &changes);
                                                }
                                                const double now = plugin.getController().getParamNormalized (id);
                                                // Written as a negated range test so that NaN fails:
                                                // both comparisons are false for it, while a test
                                                // for "below 0 or above 1" would let it through.
                                                if (! (now >= 0.0 && now <= 1.0))
                                                    return "the parameter reads " + std::to_string (now);
                                                // Only NaN must leave the state untouched. A value
                                                // out of range or infinite may be taken as the
                                                // nearest limit, which can change the state, so for
                                                // those the range check above and the general checks
                                                // are enough.
                                                return subject.after (before, std::isnan (value));
                                            }),
                    [&] (int i)
                    {
                        return std::string (product.name) + ", parameter " + std::to_string (i / perParameter) + " = "
                            + std::to_string (values[(i % perParameter) / 2])
                            + (i % 2 == 0 ? " (controller)" : " (process)");
                    });
    }
}

namespace
{
/** A String128 of 128 characters with no end, right before a page that may not be read: a
    read past it ends the child. */
struct TextAtAPageEnd
{
    static constexpr size_t kPage = 4096;
    // Two pages are mapped together so that the second directly follows the first. This member
    // must stay declared before text, because members are initialised in the order of declaration
    // and text is worked out from it.
    char* pages =
        static_cast<char*> (::mmap (nullptr, 2 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    // The 128 counts characters, not bytes: with two bytes each, the text takes the last 256 bytes
    // of the first page and starts at byte 3840.
    Vst::TChar* text = reinterpret_cast<Vst::TChar*> (pages + kPage) - 128;

    TextAtAPageEnd()
    {
        ::mprotect (pages + kPage, kPage, PROT_NONE);
        // Digits rather than letters, so that code reading a number finds no reason of its own to
        // stop before the end of the page. There is no zero among them.
        std::fill (text, text + 128, static_cast<Vst::TChar> ('7'));
    }
    ~TextAtAPageEnd() { ::munmap (pages, 2 * kPage); }
};

/** text as a terminated String128. */
std::vector<Vst::TChar> string128 (const char* text)
{
    // All 128 places start as zero and the copy stops at 127 characters, so the last place stays
    // zero and the text is terminated whatever its length.
    std::vector<Vst::TChar> out (128, 0);
    for (size_t i = 0; text[i] != 0 && i < 127; ++i)
        out[i] = static_cast<Vst::TChar> (text[i]);
    return out;
}
} // namespace

// Texts and plain values that are no number come back as no value: a refusal, or a normalised
// value within 0..1, never NaN or infinity; a text is read only within its 128 characters.
TEST (HostileVst3, TextsAndPlainValuesThatAreNoNumberNeverComeBackAsValues)
{
    // "unended" is not passed as a text itself. It marks the case that gets the unterminated
    // buffer instead.
    const char* texts[]{ "nan", "inf", "-inf", "NaN dB", "1e999", "unended" };
    const double plains[]{ std::nan (""), HUGE_VAL, -HUGE_VAL };
    // Six texts and three plain values make nine cases per parameter. Case 16 is parameter 1 with
    // k = 7, which is past the texts and so plains[7 - 6], positive infinity.
    constexpr int perParameter = static_cast<int> (std::size (texts) + std::size (plains));
    for (const auto& product : kProducts)
    {
        const int parameters = parameterCount (product);
        ASSERT_GT (parameters, 0);
        Subject subject{ product, nullptr };
        expectNone (
            testsupport::runForked (
                parameters * perParameter,
                [&] (int i)
                {
                    auto& controller = subject.get().getController();
                    const auto id = parameterIds (subject.get())[static_cast<size_t> (i / perParameter)];
                    const int k = i % perParameter;
                    // Starts within the range, so the final check can fail only on something the
                    // controller wrote or returned.
                    double value = 0.25;
                    if (k < static_cast<int> (std::size (texts)))
                    {
                        const TextAtAPageEnd unended;
                        auto text = string128 (texts[k]);
                        Vst::TChar* given = std::string (texts[k]) == "unended" ? unended.text : text.data();
                        // A refusal is a full pass and ends the case here. The value is looked at
                        // only when the controller claims to have understood the text.
                        if (controller.getParamValueByString (id, given, value) != kResultOk)
                            return std::string();
                    }
                    else
                    {
                        // This call returns a bare number and has no way to refuse, so whatever it
                        // makes of NaN or infinity must itself lie within 0..1.
                        value =
                            controller.plainParamToNormalized (id, plains[k - static_cast<int> (std::size (texts))]);
                        // The opposite direction is tried with NaN too. Plain ranges differ
                        // between parameters, so the result is only required to be finite.
                        const double plain = controller.normalizedParamToPlain (id, std::nan (""));
                        if (! std::isfinite (plain))
                            return "normalizedParamToPlain (NaN) gave " + std::to_string (plain);
                    }
                    return value >= 0.0 && value <= 1.0 ? std::string() : "came back as " + std::to_string (value);
                }),
            [&] (int i)
            {
                const int k = i % perParameter;
                return std::string (product.name) + ", parameter " + std::to_string (i / perParameter) + ", "
                    + (k < static_cast<int> (std::size (texts))
                           ? std::string ("text ") + texts[k]
                           : "plain " + std::to_string (plains[k - static_cast<int> (std::size (texts))]));
            });
    }
}

TEST (HostileVst3, BlocksLongerThanAnnouncedRunInPiecesAndAbsurdSetupsAreRefused)
{
    // These cases make their own plug-ins instead of sharing a Subject, because several depend on
    // how and when the plug-in is set up and two compare separate runs.
    struct Case
    {
        const char* what;
        std::function<std::string (const Product&)> run;
    };
    /** Output of a plug-in started at kBlock that then runs the given blocks, channel 0. */
    const auto render = [] (const Product& product, const std::vector<int32>& blocks, int32 shrinkTo = 0)
    {
        // A new plug-in for each render, so that both sides of a comparison begin from the same
        // state and differ only in how the blocks are cut or announced.
        Vst3Plugin plugin (product.vst3Binary);
        std::vector<float> out;
        if (std::string (product.stateRoot) == "QFSEND")
        {
            const auto own = ownSenderState();
            plugin.restore (
                { static_cast<const char*> (own.getData()), static_cast<const char*> (own.getData()) + own.getSize() });
        }
        plugin.start (kRate, kBlock);
        // The new setup arrives while the plug-in is already started. Its answer is not looked at:
        // refused or accepted, the audio that follows must be the same.
        if (shrinkTo > 0)
        {
            Vst::ProcessSetup smaller{ Vst::kRealtime, Vst::kSample32, shrinkTo, kRate };
            plugin.getProcessor().setupProcessing (smaller);
        }
        for (const int32 n : blocks)
        {
            plugin.process (n);
            out.insert (out.end(), plugin.output (0).begin(), plugin.output (0).end());
        }
        return out;
    };
    const auto same = [] (const std::vector<float>& a, const std::vector<float>& b) -> std::string
    {
        // Checked first because the loop runs over the length of a and would read past the end of
        // a shorter b.
        if (a.size() != b.size())
            return "lengths differ";
        // The first render is the one under test and the second the reference. The tolerance of
        // 1e-5 leaves room for rounding when the same audio is worked out in pieces of another
        // size.
        for (size_t i = 0; i < a.size(); ++i)
            if (! std::isfinite (a[i]) || std::abs (a[i] - b[i]) > 1e-5f)
                return "sample " + std::to_string (i) + ": " + std::to_string (a[i]) + " against "
                    + std::to_string (b[i]);
        return {};
    };
    const Case cases[]{
        { "65536 after announcing 512",
          [&] (const Product& p)
          { return same (render (p, { 128 * kBlock }), render (p, std::vector<int32> (128, kBlock))); } },
        { "512 after shrinking to 64 while active",
          [&] (const Product& p) {
              // Each block is eight times the 64 frames last announced. The 1024 samples are
              // compared with those of a plug-in whose setup was left alone.
              return same (render (p, { kBlock, kBlock }, 64), render (p, { kBlock, kBlock }));
          } },
        { "a negative length",
          [&] (const Product& p) -> std::string
          {
              Vst3Plugin plugin (p.vst3Binary);
              plugin.start (kRate, kBlock);
              return plugin.process (-1) == kResultOk ? "accepted" : "";
          } },
        { "absurd rates and lengths in the setup",
          [&] (const Product& p) -> std::string
          {
              Vst3Plugin plugin (p.vst3Binary);
              // Each pair has one bad field next to a good one, so a refusal can be put down to
              // that field. A rate of 1.0 is finite and positive but still has to be refused.
              const std::pair<double, int32> setups[]{
                  { 0.0, kBlock },      { -48000.0, kBlock }, { std::nan (""), kBlock },
                  { HUGE_VAL, kBlock }, { 1e300, kBlock },    { 1.0, kBlock },
                  { kRate, 0 },         { kRate, -1 }
              };
              for (const auto& [rate, block] : setups)
              {
                  Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, block, rate };
                  if (plugin.getProcessor().setupProcessing (setup) == kResultOk)
                      return "accepted rate " + std::to_string (rate) + ", block " + std::to_string (block);
              }
              // The longest int32 length is legal, and it is also the first good setup after the
              // refused ones. Buffers sized to it would need about 8.6 GB of floats per channel,
              // so the plug-in has to start without taking the number literally.
              if (plugin.start (kRate, std::numeric_limits<int32>::max()) != kResultOk)
                  return "the longest announced block was refused";
              // Far more than kBlock but within what was announced, so the call is legitimate and
              // its output must be finite.
              plugin.process (100000);
              return finite (plugin.output (0), "output");
          } },
    };
    for (const auto& product : kProducts)
        expectNone (testsupport::runForked (static_cast<int> (std::size (cases)),
                                            [&] (int i) { return cases[i].run (product); }),
                    [&] (int i) { return std::string (product.name) + ", " + cases[i].what; });
}

// Memory running out while the host processes: a process call needs none, so it answers as
// usual and sounds, never leaving the host's old buffers; the plug-in plays on.
TEST (HostileVst3, AProcessCallNeedsNoMemory)
{
    for (const auto& product : kProducts)
    {
        Subject subject{ product, nullptr };
        expectNone (testsupport::runForked (1,
                                            [&] (int) -> std::string
                                            {
                                                auto& plugin = subject.get();
                                                // Puts a recognisable value into the output buffers
                                                // before the call, so that a sample the plug-in did
                                                // not write can be told from one it did.
                                                plugin.setStaleOutput (0.25f);
                                                // The plug-in was made and started by get() above,
                                                // where memory is available. The lack of it covers
                                                // this one call.
                                                if (plugin.process (kBlock, nullptr, true) != kResultOk)
                                                    return "a call without memory failed";
                                                for (int c = 0; c < 2; ++c)
                                                    for (const float x : plugin.output (c))
                                                        if (x == 0.25f)
                                                            return "the output kept the host's old 0.25";
                                                // Needed beside the check for old samples, because a
                                                // call that merely cleared the buffers would pass
                                                // that one.
                                                if (! (peak (plugin.output (0)) > 0.01f))
                                                    return "the call was silent";
                                                plugin.setStaleOutput (0.0f);
                                                // The state handed over is not compared, since
                                                // refused is false. What counts here is that the
                                                // plug-in still gives finite output and a sane save.
                                                return subject.after (plugin.state(), false);
                                            }),
                    [&] (int) { return std::string (product.name); });
    }
}

// Process calls that do not match what the host set up or activated, and connections no pair
// makes: each is answered (refused, or sounding silence), never a crash, a stale buffer or a
// changed layout, and the plug-in plays on as before.
TEST (HostileVst3, CallsUnlikeTheSetupAndConnectionsNoPairMakesAreAnsweredAndChangeNothing)
{
    struct Case
    {
        const char* what;
        std::function<std::string (Subject&)> run;
    };
    /** A call of kBlock frames with the buses given; null pointers where a count says otherwise. */
    const auto rawCall = [] (Vst3Plugin& plugin, int32 numInputs, Vst::AudioBusBuffers* inputs, int32 numOutputs,
                             Vst::AudioBusBuffers* outputs, int32 sampleSize = Vst::kSample32)
    {
        // Counts and pointers are filled in independently so that they can contradict each other.
        // The fields not set here, such as parameter changes and events, keep the null defaults of
        // ProcessData.
        Vst::ProcessData data;
        data.symbolicSampleSize = sampleSize;
        data.numSamples = kBlock;
        data.numInputs = numInputs;
        data.inputs = inputs;
        data.numOutputs = numOutputs;
        data.outputs = outputs;
        return plugin.getProcessor().process (data);
    };
    const auto bus = [] (float** channels)
    {
        // Claims two channels whatever pointer it is given, so bus (nullptr) is a bus whose
        // channels are counted but missing.
        Vst::AudioBusBuffers b;
        b.numChannels = 2;
        b.channelBuffers32 = channels;
        return b;
    };
    const Case cases[]{
        { "inputs counted but missing",
          [&] (Subject& s) -> std::string
          {
              // The outputs are real here, so the missing inputs are the only thing wrong with the
              // call.
              std::vector<float> left (kBlock), right (kBlock);
              float* channels[]{ left.data(), right.data() };
              auto out = bus (channels);
              return rawCall (s.get(), 1, nullptr, 1, &out) == kResultOk ? "answered kResultOk" : "";
          } },
        { "outputs counted but missing",
          [&] (Subject& s) -> std::string
          {
              std::vector<float> left (kBlock), right (kBlock);
              float* channels[]{ left.data(), right.data() };
              auto in = bus (channels);
              return rawCall (s.get(), 1, &in, 1, nullptr) == kResultOk ? "answered kResultOk" : "";
          } },
        { "channels counted but missing",
          [&] (Subject& s) -> std::string
          {
              auto in = bus (nullptr), out = bus (nullptr);
              return rawCall (s.get(), 1, &in, 1, &out) == kResultOk ? "answered kResultOk" : "";
          } },
        { "64-bit samples after a 32-bit setup",
          [&] (Subject& s) -> std::string
          {
              // The outputs are filled with 0.25 in advance, so the check below can tell a buffer
              // that was cleared from one that was left as the host had it.
              std::vector<double> in0 (kBlock, 0.5), in1 (kBlock, 0.5), out0 (kBlock, 0.25), out1 (kBlock, 0.25);
              double* ins[]{ in0.data(), in1.data() };
              double* outs[]{ out0.data(), out1.data() };
              auto in = bus (nullptr), out = bus (nullptr);
              // Both channel pointers share one union in the VST3 structure, so this replaces the
              // null 32-bit pointer instead of standing beside it.
              in.channelBuffers64 = ins;
              out.channelBuffers64 = outs;
              if (rawCall (s.get(), 1, &in, 1, &out, Vst::kSample64) == kResultOk)
                  return "answered kResultOk";
              // Refusing is not enough: the host may play the buffers anyway, so each sample of
              // both channels must have been set to zero.
              for (const auto* channel : { &out0, &out1 })
                  for (const double x : *channel)
                      if (x != 0.0)
                          return "the output kept " + std::to_string (x);
              return {};
          } },
        { "an output bus the host switched off",
          [&] (Subject& s) -> std::string
          {
              auto& plugin = s.get();
              // Switched off while the plug-in keeps running. The answer to the next call is left
              // open, and only old samples in the output count as a failure.
              plugin.getComponent().activateBus (Vst::kAudio, Vst::kOutput, 0, false);
              plugin.setStaleOutput (0.25f);
              plugin.process (kBlock);
              plugin.setStaleOutput (0.0f);
              for (int c = 0; c < 2; ++c)
                  for (const float x : plugin.output (c))
                      if (x == 0.25f)
                          return "the output kept the host's old 0.25";
              // Switched on again because the shared check after each case expects the plug-in to
              // sound.
              plugin.getComponent().activateBus (Vst::kAudio, Vst::kOutput, 0, true);
              return {};
          } },
        { "a layout the plug-in refuses",
          [&] (Subject& s) -> std::string
          {
              auto& plugin = s.get();
              auto& processor = plugin.getProcessor();
              // Processing stops before the component is made inactive, the reverse of starting.
              // VST3 layouts are negotiated while the component is inactive.
              processor.setProcessing (false);
              plugin.getComponent().setActive (false);
              // Stereo in, mono out: refused, and the output must not keep the mono.
              Vst::SpeakerArrangement ins[]{ Vst::SpeakerArr::kStereo, Vst::SpeakerArr::kMono };
              Vst::SpeakerArrangement outs[]{ Vst::SpeakerArr::kMono };
              // The component's own count is passed, so the refusal cannot be blamed on a wrong
              // number of inputs. The array above has room for two input buses, the second mono.
              const int32 inputs = plugin.getComponent().getBusCount (Vst::kAudio, Vst::kInput);
              if (processor.setBusArrangements (ins, inputs, outs, 1) == kResultOk)
                  return "stereo in, mono out accepted";
              // Zero is not the stereo arrangement, so the comparison also fails if the query
              // leaves this untouched.
              Vst::SpeakerArrangement now = 0;
              processor.getBusArrangement (Vst::kOutput, 0, now);
              if (now != Vst::SpeakerArr::kStereo)
                  return "the refused layout left the output at " + std::to_string (now);
              // The case made the component inactive above, so it has to be started again before
              // it can play.
              plugin.start (kRate, kBlock);
              plugin.process (kBlock);
              plugin.process (kBlock);
              // The second channel is the one that would be lost if the output had quietly kept
              // the refused mono layout.
              if (! (peak (plugin.output (1)) > 0.01f))
                  return "the second channel went silent";
              return {};
          } },
        { "a controller connected to itself and to another controller",
          [&] (Subject& s) -> std::string
          {
              // Controllers no component was connected to yet, as a host has them before it pairs.
              auto& factory = s.get().getFactory();
              std::string failed;
              auto* first = testsupport::createFrom<Vst::IEditController> (factory, kVstComponentControllerClass);
              auto* second = testsupport::createFrom<Vst::IEditController> (factory, kVstComponentControllerClass);
              if (first == nullptr || second == nullptr)
                  return "no controller made";
              first->initialize (nullptr);
              second->initialize (nullptr);
              Vst::IConnectionPoint *own = nullptr, *another = nullptr;
              first->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&own));
              second->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&another));
              if (own == nullptr || another == nullptr)
                  return "no connection point";
              // The second connection is tried only if the first was refused, as one acceptance is
              // already a failure.
              if (own->connect (own) == kResultOk || own->connect (another) == kResultOk)
                  failed = "a controller took a controller for its component";
              // Neither connection should exist by now, so these calls undo something that was
              // never made. Their answers are not checked; they only have to return.
              own->disconnect (another);
              own->disconnect (own);
              // queryInterface added a reference for each connection point, so these are given
              // back before the controllers themselves are terminated and released.
              own->release();
              another->release();
              for (auto* controller : { first, second })
              {
                  controller->terminate();
                  controller->release();
              }
              return failed;
          } },
    };
    for (const auto& product : kProducts)
        expectNone (testsupport::runForked (static_cast<int> (std::size (cases)),
                                            [&] (int i)
                                            {
                                                // A new plug-in for each case, unlike the tests that
                                                // share one per child, because these cases switch
                                                // buses and restart processing and must not
                                                // influence one another.
                                                Subject subject{ product, nullptr };
                                                const auto before = subject.get().state();
                                                if (auto failed = cases[i].run (subject); ! failed.empty())
                                                    return failed;
                                                subject.get().process (kBlock);
                                                // Subject::after checks that the output is finite
                                                // but would accept silence, so that the plug-in
                                                // still sounds is checked here.
                                                if (! (peak (subject.get().output (0)) > 0.01f))
                                                    return std::string ("silent afterwards");
                                                // Passes true for every case, even those whose calls
                                                // were accepted: whatever the answer was, the saved
                                                // state must be byte for byte the one from before.
                                                return subject.after (before, true);
                                            }),
                    [&] (int i) { return std::string (product.name) + ", " + cases[i].what; });
}
