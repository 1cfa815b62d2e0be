/*
 * Lets a test play the host around a JUCE processor: it sets parameters, builds saved states,
 * supplies a timeline and feeds audio. Messages are pumped by hand on the calling thread, so
 * timers and async callbacks get their turn when a test asks for it.
 */
#include "TestHelpers.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
// The framework's own step of its message loop (not in its headers); lets a test deliver
// messages without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace testsupport
{
void dispatchPendingMessages()
{
    // Stops when the queue is empty, or after 200 messages so that a message which keeps posting
    // itself can't hold the test here.
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

void runMessagesFor (int ms)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (ms);
    while (juce::Time::getMillisecondCounter() < end)
    {
        dispatchPendingMessages();
        // Gives timers and other threads time to post; 20 ms makes about four passes. What arrives
        // during the last sleep waits for the next call.
        juce::Thread::sleep (5);
    }
}

void setParam (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    auto* param = tree.getParameter (id);
    // The host-side setter takes the normalised 0 to 1 value, so the plain one is converted
    // through the parameter's own range. The id must exist in the tree.
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

juce::MemoryBlock stateBlob (const juce::String& xml)
{
    juce::MemoryBlock out;
    const auto text = xml.toStdString();
    // The length leaves out the terminator, although the terminator is appended: "<A/>" gives
    // length 4 and a blob of 4 + 4 + 5 = 13 bytes.
    const uint32_t magic = 0x21324356, length = static_cast<uint32_t> (text.size());
    out.append (&magic, 4);
    out.append (&length, 4);
    out.append (text.data(), text.size() + 1);
    return out;
}

std::vector<std::pair<std::string, std::string>> documentTypeTexts (const std::string& root)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    std::string laughs = "<!ENTITY l0 \"lol\">";
    // Each level names the one below ten times, so l1 is ten "lol" and l9 would expand to 10^9 of
    // them, about 3 GB from a short text.
    for (int i = 1; i < 10; ++i)
    {
        laughs += "<!ENTITY l" + std::to_string (i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string (i - 1) + ";";
        laughs += "\">";
    }
    const std::string open = "<!DOCTYPE " + root + " [";
    return {
        { "an entity that names itself", head + open + "<!ENTITY a \"&a;\">]><" + root + " keySource=\"&a;\"/>" },
        { "two entities naming each other", head + open + "<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><" + root + " name=\"&a;\"/>" },
        { "an entity of an unknown name", head + open + "<!ENTITY a \"&xa;\">]><" + root + " keySource=\"&a;\"/>" },
        { "nine levels of ten", head + open + laughs + "]><" + root + " keySource=\"&l9;\"/>" },
        { "a plain entity", head + open + "<!ENTITY k \"KICK\">]><" + root + " keySource=\"&k;\" name=\"&k;\"/>" },
        { "an entity from a file", head + open + "<!ENTITY x SYSTEM \"file:///etc/hostname\">]><" + root + " keySource=\"&x;\"/>" },
        { "a document type alone", head + "<!DOCTYPE " + root + "><" + root + " keySource=\"KICK\"/>" },
        { "a character data section", head + "<" + root + " keySource=\"KICK\"><![CDATA[x]]></" + root + ">" },
        { "an entity in a parameter", head + open + "<!ENTITY v \"-30\">]><" + root + "><PARAM id=\"thrA\" value=\"&v;\"/></" + root + ">" },
    };
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    // Just the position and the playing flag are set; tempo, bar and the other optional fields
    // stay empty, as from a host that doesn't report them.
    PositionInfo info;
    info.setTimeInSamples (position);
    info.setIsPlaying (playing);
    return info;
}
void playLoudBlock (juce::AudioProcessor& processor, juce::AudioBuffer<float>& block)
{
    // The phase restarts at 0 on each call and channel, so all channels are equal. The sine first
    // reaches its peak near sample 31, so a shorter block stays below 0.9.
    for (int c = 0; c < block.getNumChannels(); ++c)
        for (int i = 0; i < block.getNumSamples(); ++i)
            block.setSample (c, i, 0.9f * std::sin (0.05f * static_cast<float> (i)));
    juce::MidiBuffer midi;
    // Processing is in place: afterwards block holds the processor's output, not the tone.
    processor.processBlock (block, midi);
}
} // namespace testsupport
