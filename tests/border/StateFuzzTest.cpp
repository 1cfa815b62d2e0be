// Saved states from outside, damaged every way we can think of and at random, through both
// processors: nothing crashes, a damaged blob changes nothing, and whatever is applied stays in
// range and saves back the same.
#include "compressor/processor/PluginProcessor.h"
#include "keybus/TestRegion.h"
#include "send/SendProcessor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace testsupport;

namespace
{
// One input for the processors under test. The name goes into the failure trace, so a failing run
// tells which damage did it.
struct Blob
{
    std::string what;
    juce::MemoryBlock data;
    // True when a restore must leave the saved state byte for byte as it was. False when the blob
    // may still be readable, in which case just the range and round-trip checks apply.
    bool mustBeRefused;
};

// Lays a blob out as four magic bytes, four length bytes, the text and one closing byte. The
// length is a separate argument so that a test can declare one that does not match the text.
juce::MemoryBlock withHeader (const std::string& text, uint32_t declared)
{
    juce::MemoryBlock out;
    const uint32_t magic = 0x21324356;
    out.append (&magic, 4);
    out.append (&declared, 4);
    out.append (text.data(), text.size());
    out.append ("", 1);
    return out;
}

// Declares the true length, so that a refusal has to come from the text and not from the header
// check.
juce::MemoryBlock blobOf (const std::string& text) { return withHeader (text, static_cast<uint32_t> (text.size())); }

// Undoes withHeader: skips the 8 header bytes and drops the closing byte, hence 9 off the size.
// The blob must hold at least 9 bytes, or the unsigned subtraction wraps.
std::string textOf (const juce::MemoryBlock& blob)
{
    return std::string (static_cast<const char*> (blob.getData()) + 8, blob.getSize() - 9);
}

// The depth counts the inner elements only, so nested (tag, 9) opens ten elements with the root.
std::string nested (const std::string& tag, int depth)
{
    std::string s = "<" + tag + ">";
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s + "</" + tag + ">";
}

/** The table of hand-made damage, then seeded random mutations, of a valid blob. */
std::vector<Blob> hostileBlobs (const juce::MemoryBlock& valid, const std::string& tag)
{
    std::vector<Blob> blobs;
    const std::string text = textOf (valid);
    // Refusal is the default; of the blobs below, only the random mutations opt out of it.
    const auto add = [&] (std::string what, juce::MemoryBlock data, bool refused = true) {
        blobs.push_back ({ std::move (what), std::move (data), refused });
    };

    // Each cut gives two blobs. The first keeps the valid header, so its declared length runs past
    // the data; the second declares the shortened length, so only the broken XML gives it away.
    // The cut stays below the text's size, so the whole text is not among them.
    for (size_t cut = 0; cut < text.size(); cut += 3)
    {
        juce::MemoryBlock truncated (valid.getData(), 8 + cut);
        add ("truncated at " + std::to_string (cut), truncated);
        add ("cut and re-declared at " + std::to_string (cut), blobOf (text.substr (0, cut)));
    }
    // The prefix stops inside the root's start tag, so that each tail below is read as an
    // attribute. The tails are UTF-8 characters lacking their last byte, unfinished character
    // references, a reference too large for 32 bits, bytes that are not UTF-8 (overlong and
    // surrogate forms among them), and a lone lead byte after a complete element.
    const std::string open = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " ";
    for (const char* tail :
         { "a=\"\xc3", "a=\"\xe2\x82", "a=\"\xf0\x9f\x98", "a=\"&#x4", "a=\"&#x41", "a=\"&#", "a=\"&amp",
           "a=\"&#12345678901;\"/>", "a=\"\xfe\xff\"/>", "a=\"\xc0\xaf\"/>", "a=\"\xed\xa0\x80\"/>", "a=\"x\"/>\xc3" })
        add ("ends badly: " + juce::String (juce::CharPointer_UTF8 (tail)).toStdString(), blobOf (open + tail));
    // Nine inner levels must already be refused. The two large depths would take a parser that
    // recurses per element thousands of calls down the stack.
    for (const int depth : { 9, 10000, 20000 })
        add ("nested " + std::to_string (depth), blobOf (nested (tag, depth)));
    // This text is well formed; what sets it apart is 300 KiB of blanks inside the tag.
    add ("oversized", blobOf (open + std::string (300 * 1024, ' ') + "/>"));
    for (const auto& [what, document] : documentTypeTexts (tag))
        add ("document type: " + what, blobOf (document));

    juce::MemoryBlock wrongMagic (valid);
    // Flips one bit in the second magic byte and leaves length and text intact, so the magic alone
    // is the ground for refusal.
    static_cast<char*> (wrongMagic.getData())[1] ^= 0x40;
    add ("wrong magic", wrongMagic);
    add ("declared empty", withHeader (text, 0));
    add ("declared huge", withHeader (text, 0xffffffffu));
    // The closing byte follows the text, so a length of size + 1 would still lie within the block;
    // size + 2 is the first that reaches past its end.
    add ("declared past the end", withHeader (text, static_cast<uint32_t> (text.size() + 2)));
    add ("header only", juce::MemoryBlock (valid.getData(), 8));
    add ("nothing", juce::MemoryBlock());
    add ("foreign root", blobOf ("<OTHER/>"));
    add ("two roots", blobOf ("<" + tag + "/><" + tag + "/>"));

    // The fixed seed gives the same mutations on every run with the same standard library, so a
    // mutation number in a failure can be reproduced.
    std::mt19937 random (8526);
    for (int m = 0; m < 300; ++m)
    {
        juce::MemoryBlock mutated (valid);
        auto* bytes = static_cast<unsigned char*> (mutated.getData());
        // Draws an index from 0 to n - 1; n must not be 0, as n - 1 would wrap.
        const auto pick = [&] (size_t n) { return std::uniform_int_distribution<size_t> (0, n - 1) (random); };
        // One to eight bytes are overwritten. A draw may hit the same place twice or write the
        // value already there, so fewer may really change.
        const int flips = 1 + static_cast<int> (pick (8));
        for (int f = 0; f < flips; ++f)
            bytes[pick (mutated.getSize())] = static_cast<unsigned char> (pick (256));
        // A mutation may turn one digit into another and still be a readable state, so refusal
        // cannot be demanded.
        add ("mutation " + std::to_string (m), mutated, false);
    }
    return blobs;
}

bool validUtf8 (const juce::String& s)
{
    return juce::CharPointer_UTF8::isValidString (s.toRawUTF8(), static_cast<int> (s.getNumBytesAsUTF8()));
}

juce::MemoryBlock saved (juce::AudioProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

void restore (juce::AudioProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

/** Restores the good state, then the blob, and returns what the processor saves afterwards; a
    blob that must be refused has changed nothing. */
juce::MemoryBlock applyOver (juce::AudioProcessor& p, const juce::MemoryBlock& good, const Blob& blob)
{
    // Starting from the good state each time keeps what an earlier mutation applied from leaking
    // into the next comparison.
    restore (p, good);
    restore (p, blob.data);
    auto after = saved (p);
    // EXPECT is used because the ASSERT macros return without a value and so need a void function;
    // the callers turn a failure here into a stop with HasFailure.
    if (blob.mustBeRefused)
    {
        EXPECT_EQ (after, good);
    }
    return after;
}
} // namespace

TEST (StateFuzz, TheCompressorRefusesDamageAndKeepsEverythingInRange)
{
    keybus::test::ScopedRegion bus{ "fuzz" };
    QF8526Processor p (keybus::test::testRegion);
    setParam (p.getParameterTree(), "thrA", -12.0f);
    setParam (p.getParameterTree(), "ratioB", 0.75f);
    p.setKeySource ("SNARE");
    p.setKeyDelayMs (7.0f);
    p.setUiScale (1.25f);
    // Taken after the five settings above, so a refused blob that still reset one of them to
    // another value would show as a byte difference.
    const auto good = saved (p);

    for (const auto& blob : hostileBlobs (good, "QF8526"))
    {
        SCOPED_TRACE (blob.what);
        const auto after = applyOver (p, good, blob);
        // Stops at the first blob that was wrongly applied, while its name is still in the trace.
        ASSERT_FALSE (::testing::Test::HasFailure());

        // getValue is normalised, so 0 to 1 is the range whatever unit the parameter has.
        for (auto* param : p.getParameters())
        {
            ASSERT_TRUE (std::isfinite (param->getValue()));
            ASSERT_GE (param->getValue(), 0.0f);
            ASSERT_LE (param->getValue(), 1.0f);
        }
        ASSERT_GE (p.getUiScale(), QF8526Processor::kMinUiScale);
        ASSERT_LE (p.getUiScale(), QF8526Processor::kMaxUiScale);
        ASSERT_GE (p.getKeyDelayMs(), 0.0f);
        ASSERT_LE (p.getKeyDelayMs(), QF8526Processor::kMaxKeyDelayMs);
        ASSERT_LE (p.getKeySource().length(), QF8526Processor::kMaxKeySourceChars);
        ASSERT_TRUE (validUtf8 (p.getKeySource()));

        // Whatever was applied saves back the same after another round trip.
        QF8526Processor again (keybus::test::testRegion);
        // A fresh processor has no earlier state to hide behind: a value that were clamped or cut
        // differently on a second load would change the bytes.
        restore (again, after);
        ASSERT_EQ (saved (again), after);
    }
}

TEST (StateFuzz, TheSenderRefusesDamageAndKeepsItsName)
{
    keybus::test::ScopedRegion bus{ "fuzzsend" };
    QFSendProcessor p (keybus::test::testRegion);
    // The name is already upper case and 10 characters long, so cleaning leaves it alone and the
    // good blob holds it with the user flag set.
    p.setName ("OVERHEAD L", true);
    const auto good = saved (p);

    for (const auto& blob : hostileBlobs (good, "QFSEND"))
    {
        SCOPED_TRACE (blob.what);
        const auto after = applyOver (p, good, blob);
        ASSERT_FALSE (::testing::Test::HasFailure());
        ASSERT_LE (p.getSendName().length(), QFSendProcessor::kMaxNameChars);
        ASSERT_TRUE (validUtf8 (p.getSendName()));
    }
}

// Adds unknown attributes, elements and a parameter to a valid state. The blob must still be
// accepted, but the next save may hold none of the additions, or a project would carry them along
// for good.
TEST (StateFuzz, UnknownSettingsAreNotCarriedIntoLaterSaves)
{
    keybus::test::ScopedRegion bus{ "fuzzunknown" };
    QF8526Processor p (keybus::test::testRegion);
    const std::string text = textOf (saved (p));
    std::string attributes;
    for (int i = 0; i < 20000; ++i)
        attributes += " u" + std::to_string (i) + "=\"1\"";
    std::string bloated = text;
    // "<QF8526" is 7 characters long, so the attributes land right behind the root's name.
    // Together they are about 209 000 characters, less than the 300 KiB the oversized case uses.
    bloated.insert (bloated.find ("<QF8526") + 7, attributes);
    bloated.insert (bloated.rfind ("</QF8526>"), "<EXTRA><MORE/></EXTRA><PARAM id=\"nope\" value=\"1\"/>");

    // Moves the threshold off its default after the text was saved, so that 0.0 below proves the
    // bloated blob was applied and not refused.
    setParam (p.getParameterTree(), "thrA", -12.0f);
    restore (p, blobOf (bloated));
    EXPECT_EQ (p.readParams().ch[0].thresholdDbu, 0.0); // recognised: the saved default came back
    const auto after = saved (p);
    EXPECT_LT (after.getSize(), 4096u);
    EXPECT_FALSE (textOf (after).find ("u19999") != std::string::npos);
    EXPECT_FALSE (textOf (after).find ("EXTRA") != std::string::npos);
}

// A host names the track from its message thread while it saves and restores the state on a
// thread of its own, and the user types a name meanwhile: every call sees a whole name with its
// flag (the name's storage was freed under a reader before), and the last restore decides.
TEST (StateFuzz, TheSendersNameTakesTrackNamesRestoresAndSavesFromSeveralThreadsAtOnce)
{
    keybus::test::ScopedRegion bus{ "fuzzthreads" };
    QFSendProcessor p (keybus::test::testRegion);
    QFSendProcessor source (keybus::test::testRegion);
    source.setName ("TYPED BY USER", true);
    const auto userBlob = saved (source);
    QFSendProcessor fromTrack (keybus::test::testRegion);
    // The new processor has no user name, so it takes the track's name, and its saved state
    // carries the flag as not set.
    fromTrack.updateTrackProperties (
        []
        {
            juce::AudioProcessor::TrackProperties t;
            t.name = "Track Name";
            return t;
        }());
    const auto trackBlob = saved (fromTrack);

    constexpr int kRounds = 4000;
    // The names in their published form. The lookup is case-sensitive, so an uncleaned "Kick 1" or
    // a mix of two names counts as wrong.
    const juce::StringArray allowed{ "SEND", "TYPED BY USER", "TRACK NAME", "KICK 1", "KICK 2", "TYPED" };
    std::atomic<bool> wrong{ false };
    std::vector<std::thread> threads;
    threads.emplace_back (
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
            {
                juce::AudioProcessor::TrackProperties t;
                t.name = i % 2 == 0 ? "Kick 1" : "Kick 2";
                p.updateTrackProperties (t);
            }
        });
    threads.emplace_back (
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
            {
                // Alternating the blobs turns the user flag on and off, so the track names from
                // the first thread meet both the state that takes them and the state that ignores
                // them.
                const auto& blob = i % 2 == 0 ? userBlob : trackBlob;
                p.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
            }
        });
    threads.emplace_back (
        [&]
        {
            for (int i = 0; i < kRounds; ++i)
                if (! allowed.contains (p.getSendName()) || saved (p).isEmpty())
                    wrong = true;
        });
    threads.emplace_back (
        [&]
        {
            for (int i = 0; i < kRounds / 4; ++i)
                p.setName ("typed", true);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE (wrong.load()) << "a name that no call gave";

    // The threads are joined, so the outcome no longer depends on timing. The restores must win
    // over whatever was left: the track blob clears even a flag set by typing, and the user blob
    // sets it again.
    p.setStateInformation (trackBlob.getData(), static_cast<int> (trackBlob.getSize()));
    EXPECT_EQ (p.getSendName(), "TRACK NAME");
    EXPECT_FALSE (p.isUserNamed());
    p.setStateInformation (userBlob.getData(), static_cast<int> (userBlob.getSize()));
    EXPECT_EQ (p.getSendName(), "TYPED BY USER");
    EXPECT_TRUE (p.isUserNamed());
}
