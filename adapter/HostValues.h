#pragma once
// Parameter values a host sets with its audio, in either format. The audio thread only gives each
// parameter its value and marks it; the parameter's listeners (the value tree the state is saved
// from, the window's controls) are told later, on another thread: telling them takes the
// framework's lock on each parameter's listeners and, with the window open, posts to the message
// queue, neither of which the audio thread may do. The processors read each parameter itself,
// so the sound follows at once.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace adapter
{
class HostValues
{
public:
    explicit HostValues (std::vector<juce::AudioProcessorParameter*> parameters);

    /** The parameter at index takes the host's normalised value; it is told later. Audio
        thread: wait-free. */
    void set (int index, float normalised) noexcept;
    /** Tells the listeners of every parameter set since it last did. Any thread but the audio
        thread; two at once tell each change once. */
    void tell();

private:
    static constexpr int kBits = 64;
    const std::vector<juce::AudioProcessorParameter*> parameters;
    const std::unique_ptr<std::atomic<uint64_t>[]> untold; // a bit per parameter
};
} // namespace adapter
