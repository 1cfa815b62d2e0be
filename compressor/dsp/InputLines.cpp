#include "InputLines.h"

#include <algorithm>
#include <cstring>

namespace a8526
{
namespace
{
// Samples a line takes before its history moves back to the front: short calls then move it
// once in many.
constexpr int kLineRoom = 2048;
} // namespace

void InputLines::prepare (int channels, int historyLength, int maxLength)
{
    history = historyLength;
    longest = maxLength;
    const auto length = static_cast<std::size_t> (history + maxLength + kLineRoom);
    lines.assign (static_cast<std::size_t> (channels), std::vector<float> (length));
    starts.assign (static_cast<std::size_t> (channels), 0);
}

void InputLines::reset() noexcept
{
    for (auto& l : lines)
        std::fill (l.begin(), l.end(), 0.0f);
    std::fill (starts.begin(), starts.end(), 0);
}

void InputLines::advance (int channel, int n) noexcept
{
    const auto c = static_cast<std::size_t> (channel);
    int& start = starts[c];
    start += n;
    if (start + history + longest > static_cast<int> (lines[c].size()))
    {
        std::memmove (lines[c].data(), lines[c].data() + start, static_cast<std::size_t> (history) * sizeof (float));
        start = 0;
    }
}
} // namespace a8526
