/*
 * Leaves the audio unchanged while handing each block to the key bus writer, and keeps the name it
 * is published under. Names come from the user, the host's track or a restored state, and all go
 * through applyName, which decides whether they may replace the present one and stages the result.
 * nameLock guards the name and its user flag together; the audio callback never takes it. A timer
 * ticks the writer outside the audio callback.
 */
#include "SendProcessor.h"

#include "SendEditor.h"
#include "border/StateBlob.h"

namespace
{
// Also the root element setStateInformation asks for, and the stateRoot given to the LV2 wrapper:
// changing it makes saved states unreadable.
const juce::Identifier kStateType{ "QFSEND" };
const juce::Identifier kName{ "name" };
const juce::Identifier kUser{ "user" };
const juce::String kDefaultName{ keybus::kUnnamedSender };
const juce::String kAllowedCharacters{ "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._-+#" };

bool monoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

QFSendProcessor::QFSendProcessor (keybus::RegionFn keyBus)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      writer (keyBus)
{
    keyBus(); // maps (and faults in) the key bus here, so that the audio thread never does
    writer.stageName (sendName.toStdString());
    startTimer (kTickMs);
}

QFSendProcessor::~QFSendProcessor()
{
    // Stopped first, so that no tick reaches the writer once it is released.
    stopTimer();
    writer.release();
}

const juce::String QFSendProcessor::getName() const { return "QF.SEND"; }
void QFSendProcessor::prepareToPlay (double, int) {}
void QFSendProcessor::releaseResources() {}
double QFSendProcessor::getTailLengthSeconds() const { return 0.0; }
bool QFSendProcessor::acceptsMidi() const { return false; }
bool QFSendProcessor::producesMidi() const { return false; }
bool QFSendProcessor::hasEditor() const { return true; }
int QFSendProcessor::getNumPrograms() { return 1; }
int QFSendProcessor::getCurrentProgram() { return 0; }
void QFSendProcessor::setCurrentProgram (int) {}
// Hosts reject a program list whose only program has no name.
const juce::String QFSendProcessor::getProgramName (int) { return "Default"; }
void QFSendProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* QFSendProcessor::createEditor() { return new QFSendEditor (*this); }

bool QFSendProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Input and output must match because processBlock leaves the buffer as it is and maps no
    // channels.
    return layouts.getMainInputChannelSet() == layouts.getMainOutputChannelSet()
        && monoOrStereo (layouts.getMainInputChannelSet());
}

void QFSendProcessor::timerCallback() { writer.tick(); }

// Capitals come first because the allowed set has no small letters, and trimming follows the
// filter because removed characters can leave spaces at the ends: "(Kick) in !" becomes "KICK IN".
// A name with nothing left gets the default, so the result is never empty.
juce::String QFSendProcessor::cleanName (const juce::String& name)
{
    const juce::String cleaned =
        name.toUpperCase().retainCharacters (kAllowedCharacters).trim().substring (0, kMaxNameChars);
    return cleaned.isEmpty() ? kDefaultName : cleaned;
}

// A track name is refused once the user has named the sender. A user's name, typed or restored,
// sets that flag; a restored track name clears it, so later track names apply again; Naming::host
// leaves it alone. Returns true only when a typed name changes what is saved.
bool QFSendProcessor::applyName (const juce::String& newName, Naming naming)
{
    const juce::ScopedLock hold (nameLock);
    if (naming == Naming::track && userNamed)
        return false;
    const auto previous = sendName;
    const bool wasUserNamed = userNamed;
    sendName = cleanName (newName);
    if (naming == Naming::user || naming == Naming::restoredUser)
        userNamed = true;
    else if (naming == Naming::restoredTrack)
        userNamed = false;
    // Staged under the lock, so that the name published is the last one applied.
    writer.stageName (sendName.toStdString());
    // Typing the very name the track already gave still counts, since the flag goes from false to
    // true; typing it again does not.
    return naming == Naming::user && (sendName != previous || ! wasUserNamed);
}

void QFSendProcessor::setName (const juce::String& newName, bool user)
{
    // A name the user types is saved with the project, so the host must learn of it; a track
    // name or a restore is the host's own doing. Told outside the lock: hosts may ask for the
    // state from inside.
    if (applyName (newName, user ? Naming::user : Naming::host))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

juce::String QFSendProcessor::getSendName() const
{
    const juce::ScopedLock hold (nameLock);
    return sendName;
}

bool QFSendProcessor::isUserNamed() const
{
    const juce::ScopedLock hold (nameLock);
    return userNamed;
}

void QFSendProcessor::updateTrackProperties (const TrackProperties& properties)
{
    // An empty track name is skipped, as cleanName would turn it into the default and lose the
    // present name.
    if (properties.name.isNotEmpty())
        applyName (properties.name, Naming::track);
}

void QFSendProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int n = getTotalNumInputChannels();
    // The level covers at most the first two channels, the same ones the writer gets.
    const int m = std::min (n, 2);
    const int numSamples = buffer.getNumSamples();

    bool hostPosValid = false;
    int64_t hostPos = 0;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            if (const auto samples = position->getTimeInSamples(); samples.hasValue() && position->getIsPlaying())
            {
                // The position counts only while the transport plays and the host gives it in
                // samples; otherwise the block is written with position 0 and marked as having
                // none.
                hostPos = *samples;
                hostPosValid = true;
            }

    float blockPeak = 0.0f;
    if (n >= 1)
    {
        // Without a slot nothing is written, but the level below is still measured. The slot is
        // asked for even when the block is empty.
        if (writer.ensureSlot() != nullptr && numSamples > 0)
        {
            const float* ch0 = buffer.getReadPointer (0);
            // A mono input is written as two equal channels.
            const float* ch1 = n >= 2 ? buffer.getReadPointer (1) : ch0;
            writer.writeBlock (ch0, ch1, numSamples, hostPos, hostPosValid);
        }
        // A buffer marked as cleared is silent, so the scan is skipped and the peak stays 0.
        if (! buffer.hasBeenCleared())
            for (int c = 0; c < m; ++c)
                blockPeak = std::max (blockPeak, buffer.getMagnitude (c, 0, numSamples));
    }
    // The level rises at once to a louder peak and otherwise falls by a fixed factor each block,
    // so short peaks remain visible to a slower reader.
    const float decayed = kLevelDecayPerBlock * inputLevel.load (std::memory_order_relaxed);
    inputLevel.store (std::max (decayed, blockPeak), std::memory_order_relaxed);
    processedBlocks.fetch_add (1, std::memory_order_relaxed);
}

void QFSendProcessor::getStateInformation (juce::MemoryBlock& dest)
{
    juce::ValueTree state (kStateType);
    {
        const juce::ScopedLock hold (nameLock);
        // Both are read under one lock, so that a name is never saved with another name's flag.
        // The conversion to XML waits until the lock is released.
        state.setProperty (kName, sendName, nullptr);
        state.setProperty (kUser, userNamed, nullptr);
    }
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, dest);
}

void QFSendProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = border::readXmlBlob (data, sizeInBytes, kStateType.toString());
    // Data that gives no such element leaves the present name and flag untouched.
    if (xml == nullptr)
        return;
    // A state without the user flag counts as track-named, so the host's next track name may
    // replace it. Going to applyName directly means the host is not told of a change it made
    // itself.
    applyName (xml->getStringAttribute (kName, kDefaultName),
               xml->getBoolAttribute (kUser, false) ? Naming::restoredUser : Naming::restoredTrack);
}
