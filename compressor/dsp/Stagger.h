#pragma once
// Where each live convolver's long partitions begin. A call that completes a long partition costs
// several times one that does not; instances activated together would complete theirs in the
// same call, and a host's period would pay for all of them at once. Each instance holds a place
// among the live ones of the process, and its place sets how far into its partitions it starts:
// the completing calls of a few dozen instances fall in different host periods. Plain C++.

namespace a8526
{
class Stagger
{
public:
    /** Takes the lowest place no live instance holds. Not on the audio thread. */
    Stagger();
    /** Frees the place for the next instance. */
    ~Stagger();
    Stagger (const Stagger&) = delete;
    Stagger& operator= (const Stagger&) = delete;

    /** The samples of silence the instance counts as already heard: a multiple of `grain`, below
        `grain` × kPlaces. Places one apart differ in their offset within the shorter long
        partitions; eight apart, within the longer ones. */
    int offset (int grain) const noexcept;

    static constexpr int kPlaces = 64;

private:
    int place;
};
} // namespace a8526
