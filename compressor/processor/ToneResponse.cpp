#include "ToneResponse.h"

#include "compressor/dsp/ToneDesign.h"
#include "compressor/dsp/irdata.h"

#include <map>
#include <mutex>

namespace
{
// Designs kept for the life of the process: a session runs at one or two rates; a host that
// tries more than this many still gets each design, made again for each instance.
constexpr size_t kSharedDesigns = 8;
} // namespace

std::shared_ptr<const std::vector<float>> ToneResponse::responseFor (double sampleRate)
{
    // The table's responses at their own rates; any other rate gets the curve designed for it,
    // since resampling a short minimum-phase response to a distant rate bends the curve.
    const int nearest = irdata::nearestRate (sampleRate);
    if (irdata::kRates[static_cast<std::size_t> (nearest)] == sampleRate)
        return std::make_shared<const std::vector<float>> (irdata::kIR[nearest], irdata::kIR[nearest] + irdata::kTaps);

    static std::mutex lock;
    static std::map<double, std::shared_ptr<const std::vector<float>>> designs;
    const std::lock_guard<std::mutex> hold (lock); // a second instance at the rate waits for the first's design
    if (const auto known = designs.find (sampleRate); known != designs.end())
        return known->second;
    auto designed = std::make_shared<const std::vector<float>> (irdata::designResponse (sampleRate));
    if (designs.size() < kSharedDesigns)
        designs.emplace (sampleRate, designed);
    return designed;
}

bool ToneResponse::prepare (double sampleRate)
{
    const auto response = responseFor (sampleRate);
    taps = static_cast<int> (response->size());
    return convolver.prepare (response->data(), taps, kChannels);
}

void ToneResponse::process (juce::dsp::AudioBlock<float> block) noexcept
{
    float* channels[kChannels] = { block.getChannelPointer (0),
                                   block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr };
    convolver.process (channels, static_cast<int> (std::min<size_t> (block.getNumChannels(), kChannels)),
                       static_cast<int> (block.getNumSamples()));
}
