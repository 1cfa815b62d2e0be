/*
 * Keeps one locked, process-wide list of the guarded points and controllers now alive, and uses it
 * to decide what reaches the framework's own connection points. A GuardedConnectionPoint enters
 * itself when constructed and leaves when destroyed; addController and removeController do the
 * same for controllers. connect and disconnect exchange the point the host hands in for the
 * framework's point behind it, then pass the call on. deliverToComponent forwards a controller's
 * address only while that address is listed, in a message built here.
 */
#include "Connection.h"

#include "border/core/Guarded.h"

#include <pluginterfaces/vst/ivstattributes.h>

#include <cstring>
#include <map>
#include <mutex>
#include <set>

namespace vst3
{
namespace
{
using namespace Steinberg;
using border::guarded;

/** The framework's own key for the controller's address. */
constexpr const char* kControllerKey = "JuceVST3EditController";

/** What of ours is alive in this process: our points (with the framework's behind each) and the
    framework's controllers. Message-thread calls, rare: one lock. */
struct Registry
{
    // What the list knows of one guarded point. The framework pointer is borrowed: the guarded
    // point owns the reference, and its destructor erases this entry before giving it up.
    struct Point
    {
        Vst::IConnectionPoint* framework;
        GuardedConnectionPoint::Side side;
    };
    std::mutex lock;
    std::map<const Vst::IConnectionPoint*, Point> points;
    // Used as keys only and not read through, so a number taken from a message can be looked up
    // before anyone treats it as an object.
    std::set<const void*> controllers;

    // A local static is built at the first call, and the language makes that first call
    // thread-safe.
    static Registry& get()
    {
        static Registry registry;
        return registry;
    }
};

/** The framework's point behind one of ours, or what the host gave (its own proxy); null for a
    point of ours on the given side (itself, or another of its kind: the framework's pair would
    take it for its partner). */
Vst::IConnectionPoint* frameworkSide (Vst::IConnectionPoint* given, GuardedConnectionPoint::Side own)
{
    auto& registry = Registry::get();
    const std::lock_guard<std::mutex> held (registry.lock);
    // The pointer itself is the key, so a host's proxy is simply not found and goes back
    // unchanged.
    const auto found = registry.points.find (given);
    if (found == registry.points.end())
        return given;
    // For a component's point, a controller's point yields the framework's controller point, while
    // a component's point yields null. A point with no framework side also yields null, and
    // callers refuse both alike.
    return found->second.side != own ? found->second.framework : nullptr;
}

bool isLiveController (int64 address)
{
    auto& registry = Registry::get();
    const std::lock_guard<std::mutex> held (registry.lock);
    return registry.controllers.count (reinterpret_cast<const void*> (static_cast<intptr_t> (address))) > 0;
}

/** The checked message itself, made here: the framework reads nothing the host wrote. */
class ControllerMessage final : public OneCallObject<Vst::IMessage, Vst::IAttributeList>
{
public:
    // Made on the stack for a single notify call, with an address that isLiveController has
    // already accepted.
    explicit ControllerMessage (int64 checkedAddress) : address (checkedAddress) {}

    FIDString PLUGIN_API getMessageID() override { return kControllerKey; }
    void PLUGIN_API setMessageID (FIDString) override {}
    // The message is its own attribute list, so the list lives exactly as long as the message.
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return this; }

    tresult PLUGIN_API getInt (AttrID id, int64& value) override
    {
        // Any other key leaves the caller's value untouched.
        if (id == nullptr || std::strcmp (id, kControllerKey) != 0)
            return kResultFalse;
        value = address;
        return kResultTrue;
    }
    // Every setter refuses, so the address stays the one that was checked.
    tresult PLUGIN_API setInt (AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    const int64 address;
};
} // namespace

GuardedConnectionPoint::GuardedConnectionPoint (Vst::IConnectionPoint* framework, Side side)
    : innerPoint (framework), ownSide (side)
{
    auto& registry = Registry::get();
    const std::lock_guard<std::mutex> held (registry.lock);
    // The key is this object's IConnectionPoint pointer, the same one a host passes to the
    // partner's connect, so frameworkSide can find it.
    registry.points[this] = { framework, side };
}

GuardedConnectionPoint::~GuardedConnectionPoint()
{
    auto& registry = Registry::get();
    const std::lock_guard<std::mutex> held (registry.lock);
    // The entry goes before the reference does: no look-up may hand out a framework point that has
    // been released.
    registry.points.erase (this);
    if (innerPoint != nullptr)
        innerPoint->release();
}

tresult PLUGIN_API GuardedConnectionPoint::connect (Vst::IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    if (innerPoint == nullptr)
        return kNotImplemented;
    auto* partner = frameworkSide (other, ownSide);
    if (partner == nullptr)
        return kResultFalse;
    return guarded (kInternalError, [&] { return innerPoint->connect (partner); });
}

tresult PLUGIN_API GuardedConnectionPoint::disconnect (Vst::IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    if (innerPoint == nullptr)
        return kNotImplemented;
    // The same exchange as in connect, so that the framework is asked to part from the pointer it
    // was joined to.
    auto* partner = frameworkSide (other, ownSide);
    if (partner == nullptr)
        return kResultFalse;
    return guarded (kInternalError, [&] { return innerPoint->disconnect (partner); });
}

tresult GuardedConnectionPoint::deliverToComponent (Vst::IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    if (innerPoint == nullptr)
        return kNotImplemented;
    return guarded (kInternalError,
                    [&]
                    {
                        // These are calls into the host's objects, so they run inside guarded as
                        // well.
                        auto* attributes = message->getAttributes();
                        int64 address = 0;
                        if (attributes == nullptr)
                            return tresult{ kResultFalse };
                        if (attributes->getInt (kControllerKey, address) != kResultTrue)
                            return tresult{ kResultOk }; // nothing the component listens for
                        if (! isLiveController (address))
                            return tresult{ kResultFalse };
                        // The framework gets the number that was checked, not the host's message,
                        // which could answer a second getInt differently.
                        ControllerMessage checked (address);
                        return innerPoint->notify (&checked);
                    });
}

void addController (const void* framework)
{
    auto& registry = Registry::get();
    const std::lock_guard<std::mutex> held (registry.lock);
    // A set: adding an address twice equals adding it once, and one removal ends it.
    registry.controllers.insert (framework);
}

void removeController (const void* framework)
{
    auto& registry = Registry::get();
    const std::lock_guard<std::mutex> held (registry.lock);
    registry.controllers.erase (framework);
}
} // namespace vst3
