#pragma once
// The input history a filter reads, per channel, kept in a line with room for the calls to come,
// so that it moves once in many calls rather than on every sample or call. Plain C++.

#include <vector>

namespace a8526
{
/** Per channel, the last inputs a filter still reads, then room for the calls to come: a call
    writes after the history and the line moves on past it; only when the room is used up do the
    last inputs move back to the front. */
class InputLines
{
public:
    void prepare (int channels, int history, int maxLength);
    void reset() noexcept;
    /** The line of a channel: `history` earlier inputs, then the call's from there on. */
    float* line (int channel) noexcept
    {
        const auto c = static_cast<std::size_t> (channel);
        return lines[c].data() + starts[c];
    }
    /** Moves a channel's line on past a call of n. Audio thread. */
    void advance (int channel, int n) noexcept;

private:
    std::vector<std::vector<float>> lines;
    std::vector<int> starts;
    int history = 0, longest = 0;
};
} // namespace a8526
