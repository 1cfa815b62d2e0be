#pragma once
// The identifiers of a plug-in's two classes, as saved projects name them: two fixed words, then
// the maker's and the plug-in's four-character codes, each word most significant byte first.

#include <pluginterfaces/base/funknown.h>

#include <cstdint>

namespace vst3
{
inline constexpr uint32_t kFirstWord = 0xABCDEF01, kComponentWord = 0x9182FAEB, kControllerWord = 0x1234ABCD;

/** A four-character code as the word it spells. */
constexpr uint32_t fourCharacters (const char* code)
{
    return (static_cast<uint32_t> (static_cast<unsigned char> (code[0])) << 24)
        | (static_cast<uint32_t> (static_cast<unsigned char> (code[1])) << 16)
        | (static_cast<uint32_t> (static_cast<unsigned char> (code[2])) << 8)
        | static_cast<uint32_t> (static_cast<unsigned char> (code[3]));
}

/** The class identifier whose second word is second (kComponentWord or kControllerWord). */
inline void classId (Steinberg::TUID out, uint32_t second, const char* makerCode, const char* pluginCode)
{
    const uint32_t words[]{ kFirstWord, second, fourCharacters (makerCode), fourCharacters (pluginCode) };
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            out[w * 4 + b] = static_cast<char> ((words[w] >> (24 - 8 * b)) & 0xFF);
}
} // namespace vst3
