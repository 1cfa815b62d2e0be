#pragma once
// Value texts of the compressor's parameters as hosts show them.

#include <juce_core/juce_core.h>

namespace pid
{
juce::String fmtDbu (float x, int maxLength = 0);
juce::String fmtDb (float x, int maxLength = 0);
juce::String fmtMs (float x, int maxLength = 0);
juce::String fmtRatio (float position, int maxLength = 0);
juce::String fmtGate (float position, int maxLength = 0);
} // namespace pid
