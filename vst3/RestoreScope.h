#pragma once
// A host's state restore running on this thread. A restart the framework asks of the host from
// inside the restore (a new latency, a parameter refresh) reaches the host only after the restore
// has returned: a host that holds its processing lock while restoring and takes the same lock to
// serve the request (Ardour 7.3, recalling a preset) would otherwise wait on itself.

namespace vst3
{
class RestoreScope
{
public:
    RestoreScope() noexcept { ++depth(); }
    ~RestoreScope() { --depth(); }
    RestoreScope (const RestoreScope&) = delete;
    RestoreScope& operator= (const RestoreScope&) = delete;

    /** Whether this thread is inside a restore. */
    static bool active() noexcept { return depth() > 0; }

private:
    static int& depth() noexcept
    {
        static thread_local int restores = 0;
        return restores;
    }
};
} // namespace vst3
