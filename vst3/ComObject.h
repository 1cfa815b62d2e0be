#pragma once
// What the adapter's COM objects share: reference counting and interface matching.

#include <pluginterfaces/base/funknown.h>

#include <atomic>

// The interfaces have no virtual destructors: COM objects end through release(), never
// through delete on an interface pointer.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace vst3
{
/** Reference counting for an object the adapter hands to the host. */
class RefCounted
{
protected:
    virtual ~RefCounted() = default;
    Steinberg::uint32 addReference() { return ++count; }
    Steinberg::uint32 releaseReference()
    {
        const Steinberg::uint32 left = --count;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<Steinberg::uint32> count{ 1 };
};

template <typename Interface> bool is (const Steinberg::TUID iid)
{
    return Steinberg::FUnknownPrivate::iidEqual (iid, Interface::iid);
}

/** object's Interface, with a reference of its own, or null. */
template <typename Interface> Interface* queried (Steinberg::FUnknown* object)
{
    void* found = nullptr;
    return object->queryInterface (Interface::iid, &found) == Steinberg::kResultOk ? static_cast<Interface*> (found)
                                                                                   : nullptr;
}

} // namespace vst3
