#pragma once
// Texts across the VST3 border: a String128 written within its 128 characters, and a host's
// text read only within the characters it may hold, whether the host ended it or not.

#include <juce_core/juce_core.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <cstddef>

namespace vst3
{
inline void toString128 (const juce::String& text, Steinberg::Vst::String128 out)
{
    constexpr size_t kChars = 128;
    const auto* units = text.toUTF16().getAddress();
    size_t i = 0;
    for (; i + 1 < kChars && units[i] != 0; ++i)
        out[i] = static_cast<Steinberg::Vst::TChar> (units[i]);
    if (i > 0 && out[i - 1] >= 0xD800 && out[i - 1] <= 0xDBFF)
        --i; // a character cut in half is left out whole
    out[i] = 0;
}

/** The host's text, read within at most chars characters. */
inline juce::String fromHost (const Steinberg::Vst::TChar* text, size_t chars = 128)
{
    size_t length = 0;
    while (length < chars && text[length] != 0)
        ++length;
    juce::String out;
    for (size_t i = 0; i < length; ++i)
    {
        // A lone surrogate is no character: it reads as the replacement character.
        const auto unit = static_cast<juce::juce_wchar> (text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        {
            out += static_cast<juce::juce_wchar> (0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        }
        else
            out += (unit >= 0xD800 && unit <= 0xDFFF) ? static_cast<juce::juce_wchar> (0xFFFD) : unit;
    }
    return out;
}
} // namespace vst3
