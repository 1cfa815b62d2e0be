#pragma once
// The senders currently alive on the key bus, as the compressor's source menu lists them.

#include "Region.h"

#include <string>
#include <vector>

namespace keybus
{
struct SourceInfo
{
    std::string name;   // as published, at most 23 characters
    float level = 0.0f; // the sender's decaying linear peak
};

/** Live slots with a non-empty name of valid UTF-8, in slot order. Message thread; never writes
    the region. */
std::vector<SourceInfo> listSources (const Region& region, int64_t now);
} // namespace keybus
