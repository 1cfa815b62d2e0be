#pragma once
// QF.8526's VST3 bundle driven through the plain VST3 interfaces as a small block host drives
// it: controls set once by parameter id, then process calls on host buffers with a running
// timeline and room for what the plug-in reports (its meters). The host's part allocates
// nothing per call, so the time measured is the plug-in's.

#include "support/Vst3Host.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <map>
#include <string>

namespace bench
{
class Vst3BlockHost
{
public:
    /** Loads, sets each control (by the processor's parameter id, to the value its text names)
        and starts at rate for blocks of up to maxBlock; loaded() says whether it worked. */
    Vst3BlockHost (const char* binary, double rate, int maxBlock, const std::map<std::string, std::string>& controls);

    bool loaded() const { return ready; }

    /** Runs n frames: inputs are four channels (programme L, R, side-chain L, R), outputs two. */
    void run (const float* const* inputs, float* const* outputs, int n);

private:
    testsupport::Vst3Plugin plugin;
    bool ready = false;
    float* inputChannels[2][2]{};
    float* outputChannels[2]{};
    Steinberg::Vst::AudioBusBuffers inputBuses[2]{}, outputBus{};
    Steinberg::Vst::ProcessContext context{};
    testsupport::ParameterChanges reported;
};
} // namespace bench
