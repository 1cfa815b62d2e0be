#include "Listing.h"

#include "border/core/Utf8.h"

#include <cstring>

namespace keybus
{
namespace
{
/** Whether the name is text a sender of ours could have published: valid UTF-8 to its end.
    Anything else is another program's bytes, not a name to offer. */
bool wholeUtf8 (const char* name) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (name);
    const int size = static_cast<int> (std::strlen (name));
    for (int i = 0; i < size;)
    {
        const int length = border::utf8CharacterLength (bytes + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
} // namespace

std::vector<SourceInfo> listSources (const Region& region, int64_t now)
{
    std::vector<SourceInfo> sources;
    for (const Slot& slot : region.slots)
    {
        if (! isLive (slot, now))
            continue;
        char name[kNameBytes];
        readName (slot, name);
        if (name[0] == 0 || ! wholeUtf8 (name))
            continue;
        sources.push_back ({ name, atomRead (slot.level).load (std::memory_order_relaxed) });
    }
    return sources;
}
} // namespace keybus
