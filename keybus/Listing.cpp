/*
 * Walks the slots once and copies name and level into owned values, so the returned list stays
 * usable after a sender leaves.
 */
#include "Listing.h"

namespace keybus
{
std::vector<SourceInfo> listSources (const Region& region, int64_t now)
{
    std::vector<SourceInfo> sources;
    for (const Slot& slot : region.slots)
    {
        if (! isLive (slot, now))
            continue;
        char name[kNameBytes];
        readName (slot, name);
        if (name[0] == 0)
            continue;
        sources.push_back ({ name, atomRead (slot.level).load (std::memory_order_relaxed) });
    }
    return sources;
}
} // namespace keybus
