#include "Listing.h"

#include "border/core/Utf8.h"

#include <cstring>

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
        // Only text a sender of ours could have published: another program's bytes are no name.
        if (name[0] == 0
            || ! border::validUtf8 (reinterpret_cast<const unsigned char*> (name),
                                    static_cast<int> (std::strlen (name))))
            continue;
        sources.push_back ({ name, atomRead (slot.level).load (std::memory_order_relaxed) });
    }
    return sources;
}
} // namespace keybus
