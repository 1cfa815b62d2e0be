/*
 * Moves both rectangles to the origin, so their union takes the larger width and the larger height
 * separately: 1920x1080 with 2000x900 gives 2000x1080.
 */
#include "WindowLimit.h"

namespace border
{
juce::Rectangle<int> largestWindow (juce::Rectangle<int> ownLargest)
{
    constexpr int kFallbackWidth = 7680, kFallbackHeight = 4320;
    const auto screens = juce::Desktop::getInstance().getDisplays().getTotalBounds (true);
    const auto limit =
        screens.isEmpty() ? juce::Rectangle<int> (kFallbackWidth, kFallbackHeight) : screens.withZeroOrigin();
    return limit.getUnion (ownLargest.withZeroOrigin());
}
} // namespace border
