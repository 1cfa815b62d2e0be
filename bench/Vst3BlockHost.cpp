/*
 * Turns text settings into normalised values, starts the plug-in, then feeds it blocks. The
 * constructor wires the buses to the object's own pointer arrays once, and run only refills those
 * arrays. The context carries the timeline from one run to the next, so blocks must come in stream
 * order.
 */
#include "Vst3BlockHost.h"

#include <juce_core/juce_core.h>

namespace bench
{
using namespace Steinberg;

Vst3BlockHost::Vst3BlockHost (const char* binary, double rate, int maxBlock,
                              const std::map<std::string, std::string>& controls)
    : plugin (binary)
{
    if (! plugin.loaded())
        return;
    auto& controller = plugin.getController();
    for (const auto& [id, text] : controls)
    {
        // Saved projects know a parameter by this hash of its id.
        const auto vstId = static_cast<Vst::ParamID> (juce::String (id).hashCode()) & 0x7fffffffu;
        std::u16string chars (text.begin(), text.end());
        // The zero padding ends the text; 128 characters or more would leave no terminator.
        chars.resize (128, u'\0');
        Vst::ParamValue value = 0.0;
        // One refused control ends the setup with ready still false and the buses unwired, so run
        // must not follow.
        if (controller.getParamValueByString (vstId, reinterpret_cast<Vst::TChar*> (chars.data()), value) != kResultOk
            || controller.setParamNormalized (vstId, value) != kResultOk)
            return;
    }
    ready = plugin.start (rate, maxBlock) == kResultOk;
    for (int b = 0; b < 2; ++b)
    {
        inputBuses[b].numChannels = 2;
        inputBuses[b].channelBuffers32 = inputChannels[b];
    }
    outputBus.numChannels = 2;
    outputBus.channelBuffers32 = outputChannels;
    context.state = Vst::ProcessContext::kPlaying;
    context.sampleRate = rate;
}

void Vst3BlockHost::run (const float* const* inputs, float* const* outputs, int n)
{
    // Channel 3, for example, lands in bus 1, slot 1.
    for (int c = 0; c < 4; ++c)
        inputChannels[c / 2][c % 2] = const_cast<float*> (inputs[c]); // read only, as hosts hand them
    outputChannels[0] = outputs[0];
    outputChannels[1] = outputs[1];
    Vst::ProcessData data;
    data.numSamples = n;
    data.numInputs = 2;
    data.inputs = inputBuses;
    data.numOutputs = 1;
    data.outputs = &outputBus;
    data.processContext = &context;
    // One list serves every call, so it is emptied before the next block.
    reported.clear();
    data.outputParameterChanges = &reported;
    plugin.getProcessor().process (data);
    context.projectTimeSamples += n;
}
} // namespace bench
