#pragma once
// How large a host may make one of our windows: never larger than the screens show together or
// than the window's own largest size, so an absurd size from a host never becomes a picture of
// gigabytes.

#include <juce_gui_basics/juce_gui_basics.h>

namespace border
{
/** The largest size for a window whose own largest size is ownLargest: the union of the screens'
    area (an 8K screen when no screen is known) and ownLargest. Message thread. */
juce::Rectangle<int> largestWindow (juce::Rectangle<int> ownLargest);
} // namespace border
