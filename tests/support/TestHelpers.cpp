#include "TestHelpers.h"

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
        juce::Thread::sleep (5);
    }
}

void setParam (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    auto* param = tree.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

juce::MemoryBlock stateBlob (const juce::String& xml)
{
    juce::MemoryBlock out;
    const auto text = xml.toStdString();
    const uint32_t magic = 0x21324356, length = static_cast<uint32_t> (text.size());
    out.append (&magic, 4);
    out.append (&length, 4);
    out.append (text.data(), text.size() + 1);
    return out;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    PositionInfo info;
    info.setTimeInSamples (position);
    info.setIsPlaying (playing);
    return info;
}
} // namespace testsupport
