#include "PluginProcessor.h"

#include "Parameters.h"

namespace
{
constexpr double kTailSeconds = 0.05;

bool monoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

juce::AudioProcessor::BusesProperties QF8526Processor::busLayout()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

QF8526Processor::QF8526Processor (keybus::RegionFn bus, EditorFactory editorFactory, keybus::ClockFn keyClock)
    : juce::AudioProcessor (busLayout()), apvts (*this, nullptr, "QF8526", createLayout()), snapshot (apvts),
      keySwitch (apvts.getParameter (pid::kKey)), makeEditor (editorFactory), keyBus (bus), keyInput (bus, keyClock)
{
    // Maps (and faults in) the key bus here, so that the audio thread never does.
    keyBus();
    // The tree's own timer copies the parameters' values into it several times a second for as
    // long as the instance lives. Saving a state copies them itself and nothing else reads the
    // tree, so an idle session's instances need not wake for it. The timer is a private base of
    // the tree, which only a C-style cast reaches.
    ((juce::Timer&) apvts).stopTimer();
}

QF8526Processor::~QF8526Processor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout QF8526Processor::createLayout() { return pid::createLayout(); }

a8526::Params QF8526Processor::readParams() const noexcept { return snapshot.read(); }

QF8526Processor::Meters QF8526Processor::readMeters() const noexcept
{
    Meters m;
    for (int k = 0; k < 2; ++k)
    {
        m.grDb[k] = meterGrDb[k].load (std::memory_order_relaxed);
        m.inDb[k] = meterInDb[k].load (std::memory_order_relaxed);
        m.outDb[k] = meterOutDb[k].load (std::memory_order_relaxed);
        m.gateGain[k] = meterGateGain[k].load (std::memory_order_relaxed);
    }
    return m;
}

const juce::String QF8526Processor::getName() const { return "QF.8526"; }
void QF8526Processor::releaseResources() {}
double QF8526Processor::getTailLengthSeconds() const { return kTailSeconds; }
bool QF8526Processor::acceptsMidi() const { return false; }
bool QF8526Processor::producesMidi() const { return false; }
bool QF8526Processor::hasEditor() const { return true; }
int QF8526Processor::getNumPrograms() { return 1; }
int QF8526Processor::getCurrentProgram() { return 0; }
void QF8526Processor::setCurrentProgram (int) {}
// Hosts reject a program list whose only program has no name.
const juce::String QF8526Processor::getProgramName (int) { return "Default"; }
void QF8526Processor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* QF8526Processor::createEditor()
{
    return makeEditor != nullptr ? makeEditor (*this) : nullptr;
}

bool QF8526Processor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.inputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.inputBuses[0];
    const auto mainOut = layouts.outputBuses.isEmpty() ? juce::AudioChannelSet() : layouts.outputBuses[0];
    if (mainIn != mainOut || ! monoOrStereo (mainIn))
        return false;
    if (layouts.inputBuses.size() > 1)
    {
        const auto& sideChain = layouts.inputBuses[1];
        if (sideChain.size() > 0 && ! monoOrStereo (sideChain))
            return false;
    }
    return true;
}
