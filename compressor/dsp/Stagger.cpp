#include "Stagger.h"

#include <bitset>
#include <mutex>

namespace a8526
{
namespace
{
struct Places
{
    std::mutex lock;
    std::bitset<Stagger::kPlaces> taken;
    unsigned overflow = 0; // beyond kPlaces live instances, places are shared in turn
};

Places& places()
{
    static Places all; // per library: instances of one library share a host's periods the same way
    return all;
}

/** The three bits of v in reverse order: consecutive places spread over the partition. */
int reversed3 (int v) { return ((v & 1) << 2) | (v & 2) | ((v >> 2) & 1); }
} // namespace

Stagger::Stagger()
{
    auto& all = places();
    const std::lock_guard<std::mutex> hold (all.lock);
    for (int p = 0; p < kPlaces; ++p)
        if (! all.taken[static_cast<size_t> (p)])
        {
            all.taken.set (static_cast<size_t> (p));
            place = p;
            return;
        }
    place = kPlaces + static_cast<int> (all.overflow++ % kPlaces);
}

Stagger::~Stagger()
{
    if (place >= kPlaces)
        return; // a shared place was never marked taken
    auto& all = places();
    const std::lock_guard<std::mutex> hold (all.lock);
    all.taken.reset (static_cast<size_t> (place));
}

int Stagger::offset (int grain) const noexcept
{
    const int p = place % kPlaces;
    return grain * (reversed3 (p & 7) + 8 * reversed3 (p >> 3));
}
} // namespace a8526
