#pragma once
// The connection points of our components and controllers. A host connects a component with its
// controller through the points we hand out; the framework's pair then meets each other's own
// points, as without us. A host that puts its own proxy between them passes the framework's
// one message (a controller named by its address) through our component's point, where the
// address is believed only for a controller made here and still alive.

#include "ComObject.h"

#include <pluginterfaces/vst/ivstmessage.h>

namespace vst3
{
/** connect and disconnect for a guarded object's point; notify is the object's own. */
class GuardedConnectionPoint : public Steinberg::Vst::IConnectionPoint
{
public:
    Steinberg::tresult PLUGIN_API connect (Steinberg::Vst::IConnectionPoint* other) override;
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;

    /** Which of a pair a point belongs to: a component connects to a controller only. */
    enum class Side
    {
        component,
        controller
    };

protected:
    /** Takes over the reference to the framework's point; null: the object has none to connect. */
    GuardedConnectionPoint (Steinberg::Vst::IConnectionPoint* framework, Side side);
    ~GuardedConnectionPoint();
    GuardedConnectionPoint (const GuardedConnectionPoint&) = delete;
    GuardedConnectionPoint& operator= (const GuardedConnectionPoint&) = delete;

    /** The message that tells the framework's component its controller, when it names a live
        controller of ours; anything else the component does not listen to. */
    Steinberg::tresult deliverToComponent (Steinberg::Vst::IMessage* message);

    Steinberg::Vst::IConnectionPoint* const innerPoint;

private:
    const Side ownSide;
};

/** A framework controller of ours is alive at this address (the one its message names), from
    the first call until the second. */
void addController (const void* framework);
void removeController (const void* framework);
} // namespace vst3
