/*
 * Answers the host's edit-controller calls out of the Plugin it shares with a component. connect
 * finds that Plugin directly, or notify finds it by the component's number, and pair keeps it and
 * starts listening; before that there are no parameters to show. Changes of value and gestures go
 * from the listener callbacks through edited and gesture straight to the host's handler. Latency
 * and dirty changes may come from any thread, so they gather as flags in untold until
 * handleAsyncUpdate reports them. The handler can be replaced at any time, so its users take a
 * reference of their own through heldHandler.
 */
#include "Controller.h"

#include "Component.h"
#include "Pairing.h"
#include "Text.h"
#include "View.h"

#include "border/core/Guarded.h"
#include "border/core/HostValue.h"

#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace vst3
{
using namespace Steinberg;
using border::guarded;

const FUID Controller::iid (0x51463853, 0x54334344, 0x4f4e5452, 0x4f4c4c52);

namespace
{
/** A normalised value held to 0..1, and 0 when it is not a number. */
Vst::ParamValue sane (Vst::ParamValue v) { return std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0; }

bool onMessageThread() { return juce::MessageManager::getInstance()->isThisTheMessageThread(); }
} // namespace

Controller::~Controller()
{
    // A waiting update would use the plugin and the handler, so it is cancelled before either
    // goes.
    cancelPendingUpdate();
    unpair();
    if (handler != nullptr)
        handler->release();
}

void Controller::pair (std::shared_ptr<Plugin> found)
{
    // Both connect and notify can lead here. The first plugin found stays and later ones are
    // ignored, so the listeners are added once.
    if (found == nullptr || plugin != nullptr)
        return;
    plugin = std::move (found);
    // Noted before listening starts, so handleAsyncUpdate has a value to compare the first change
    // with.
    latency = plugin->getProcessor().getLatencySamples();
    plugin->getProcessor().addListener (this);
    // The bypass switch reports through its own parameter listener, under kBypassId instead of a
    // processor index.
    plugin->getBypass().addListener (this);
}

void Controller::unpair()
{
    if (plugin == nullptr)
        return;
    // The listeners go first: reset may drop the last reference and destroy the objects they are
    // registered with.
    plugin->getBypass().removeListener (this);
    plugin->getProcessor().removeListener (this);
    plugin.reset();
}

tresult PLUGIN_API Controller::terminate()
{
    // The destructor unpairs again, which then does nothing because plugin is already null.
    guarded ([this] { unpair(); });
    return kResultOk;
}

// Null for an unknown id and also while unpaired, so a caller that got an entry may use plugin
// without another check.
const Parameters::Entry* Controller::entry (Vst::ParamID id) const
{
    return plugin != nullptr ? plugin->getParameters().find (id) : nullptr;
}

tresult PLUGIN_API Controller::setComponentState (IBStream* state)
{
    // The values live in the processor the component restored: they are the host's already.
    if (state == nullptr)
        return kInvalidArgument;
    return plugin != nullptr ? kResultOk : kNotInitialized;
}

// The controller keeps nothing of its own: everything saved is the component's.
tresult PLUGIN_API Controller::setState (IBStream* state) { return state == nullptr ? kInvalidArgument : kResultOk; }
tresult PLUGIN_API Controller::getState (IBStream* state) { return state == nullptr ? kInvalidArgument : kResultOk; }

int32 PLUGIN_API Controller::getParameterCount() { return plugin != nullptr ? plugin->getParameters().size() : 0; }

tresult PLUGIN_API Controller::getParameterInfo (int32 index, Vst::ParameterInfo& info)
{
    // The count is 0 while unpaired, so every index fails here and plugin is not touched.
    if (index < 0 || index >= getParameterCount())
        return kInvalidArgument;
    info = plugin->getParameters()[index].info;
    return kResultOk;
}

tresult PLUGIN_API Controller::getParamStringByValue (Vst::ParamID id, Vst::ParamValue value, Vst::String128 text)
{
    const auto* found = entry (id);
    // Infinity and NaN are refused here, though sane would turn them into 0. A finite value out of
    // range is held instead: 1.5 gives the text of 1.0.
    if (found == nullptr || text == nullptr || ! std::isfinite (value))
        return kInvalidArgument;
    return guarded (kInternalError,
                    [&]
                    {
                        toString128 (plugin->getParameters().text (*found, sane (value)), text);
                        return tresult{ kResultOk };
                    });
}

tresult PLUGIN_API Controller::getParamValueByString (Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value)
{
    const auto* found = entry (id);
    if (found == nullptr || text == nullptr)
        return kInvalidArgument;
    return guarded (kInternalError,
                    [&]
                    {
                        // A text that reads as no number ("nan", "inf") is no value.
                        const auto read = plugin->getParameters().value (*found, fromHost (text));
                        if (! read.has_value() || ! std::isfinite (*read))
                            return tresult{ kResultFalse };
                        // Reached only for a finite number, held to the range: 1.2 becomes 1.0. On
                        // failure the caller's value is left alone.
                        value = sane (*read);
                        return tresult{ kResultOk };
                    });
}

// A parameter's plain value is its normalised one, as saved projects and automation know it.
Vst::ParamValue PLUGIN_API Controller::normalizedParamToPlain (Vst::ParamID, Vst::ParamValue value)
{
    // 1.7 becomes 1.0, and -0.2 and NaN become 0.0, the same in both directions.
    return sane (value);
}

Vst::ParamValue PLUGIN_API Controller::plainParamToNormalized (Vst::ParamID, Vst::ParamValue value)
{
    return sane (value);
}

Vst::ParamValue PLUGIN_API Controller::getParamNormalized (Vst::ParamID id)
{
    const auto* found = entry (id);
    // Read from the processor at each call, since no copy is kept here that could fall behind.
    return found != nullptr ? plugin->getParameters().normalised (*found, plugin->getProcessor()) : 0.0;
}

tresult PLUGIN_API Controller::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    const auto* found = entry (id);
    if (found == nullptr)
        return kInvalidArgument;
    if (found->meter != nullptr)
        return kResultOk; // a host passes on what process reported; the meter reads the processor
    // A value that is no number is refused: the parameter keeps the value it has.
    return guarded (kInternalError, [&] { return plugin->setFromHost (*found, value) ? kResultOk : kInvalidArgument; });
}

tresult PLUGIN_API Controller::setComponentHandler (Vst::IComponentHandler* next)
{
    // The new reference is taken before the old one is released, so setting the same handler again
    // cannot destroy it in between.
    if (next != nullptr)
        next->addRef();
    Vst::IComponentHandler* previous = nullptr;
    {
        const std::lock_guard<std::mutex> hold (handlerLock);
        previous = handler;
        handler = next;
    }
    // Released outside the lock: this runs the host's code, which must not keep heldHandler
    // waiting or meet a lock already held.
    if (previous != nullptr)
        previous->release();
    return kResultOk;
}

Vst::IComponentHandler* Controller::heldHandler()
{
    const std::lock_guard<std::mutex> hold (handlerLock);
    // The reference is taken under the lock; otherwise setComponentHandler could release the
    // handler between the reading and the addRef. The caller releases what it gets, unless it is
    // null.
    if (handler != nullptr)
        handler->addRef();
    return handler;
}

IPlugView* PLUGIN_API Controller::createView (FIDString name)
{
    if (name == nullptr || std::strcmp (name, Vst::ViewType::kEditor) != 0 || plugin == nullptr
        || ! plugin->getProcessor().hasEditor())
        return nullptr;
    return guarded (static_cast<IPlugView*> (nullptr), [this] { return makeView (plugin); });
}

tresult PLUGIN_API Controller::setKnobMode (Vst::KnobMode mode)
{
    // Every mode in the enumeration's range is accepted, and none is stored.
    return mode >= Vst::kCircularMode && mode <= Vst::kLinearMode ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API Controller::setChannelContextInfos (Vst::IAttributeList* list)
{
    if (list == nullptr)
        return kInvalidArgument;
    if (plugin == nullptr)
        return kNotInitialized;
    return guarded (kInternalError,
                    [&]
                    {
                        // Each attribute is optional: one the host does not give leaves its field
                        // at the default.
                        juce::AudioProcessor::TrackProperties track;
                        // The host writes within the size given; the text is read within it too.
                        Vst::String128 name{};
                        // getString takes a size in bytes and fromHost one in characters: 256 and
                        // 128 for a String128.
                        if (list->getString (Vst::ChannelContext::kChannelNameKey, name, sizeof (name)) == kResultOk)
                            track.name = fromHost (name, std::size (name));
                        int64 colour = 0;
                        if (list->getInt (Vst::ChannelContext::kChannelColorKey, colour) == kResultOk)
                        {
                            const auto c = static_cast<uint32> (colour);
                            track.colour =
                                juce::Colour (Vst::ChannelContext::GetRed (c), Vst::ChannelContext::GetGreen (c),
                                              Vst::ChannelContext::GetBlue (c), Vst::ChannelContext::GetAlpha (c));
                        }
                        plugin->getProcessor().updateTrackProperties (track); // the processors take it on any thread
                        return tresult{ kResultOk };
                    });
}

tresult PLUGIN_API Controller::connect (Vst::IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    void* controller = nullptr;
    // A successful query hands over a reference, which is released at once. The cast must name
    // IEditController, the type queryInterface stored for this id, because a void pointer keeps no
    // record of which base it was.
    if (other->queryInterface (iid, &controller) == kResultOk)
    {
        if (controller != nullptr)
            static_cast<Vst::IEditController*> (controller)->release();
        return kResultFalse; // never a controller
    }
    // The peer is taken before pairing. Behind a host's proxy pluginOf finds nothing and pair
    // ignores the null; connect still succeeds, and the component's message brings the plugin
    // later.
    if (! hold (other))
        return kResultFalse;                               // one peer
    guarded ([&] { pair (Component::pluginOf (other)); }); // connected directly: no message needed
    return kResultOk;
}

tresult PLUGIN_API Controller::notify (Vst::IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    int64 number = 0;
    if (! namedComponent (message, number))
        return kResultFalse;
    auto found = enrolled (number);
    if (found == nullptr)
        return kResultFalse; // names no live component of ours
    // After a direct connection this changes nothing, as pair keeps the plugin it has, and the
    // message still counts as handled.
    guarded ([&] { pair (std::move (found)); });
    return kResultOk;
}

void Controller::edited (Vst::ParamID id, double value)
{
    // plugin is set here, because the listeners that lead here are registered only while paired.
    if (plugin->hostIsSetting() || ! onMessageThread())
        return; // the host's own values, or changes made away from the window
    if (auto* host = heldHandler())
    {
        host->performEdit (id, value);
        host->release();
    }
}

void Controller::gesture (Vst::ParamID id, bool starting)
{
    // The same conditions as in edited, so that beginEdit and endEdit enclose the edits the host
    // is told of.
    if (plugin->hostIsSetting() || ! onMessageThread())
        return;
    if (auto* host = heldHandler())
    {
        if (starting)
            host->beginEdit (id);
        else
            host->endEdit (id);
        host->release();
    }
}

void Controller::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // The processor counts its parameters by index; the host knows them by id.
    edited (plugin->getParameters().ofProcessorParameter (index).info.id, value);
}

void Controller::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    gesture (plugin->getParameters().ofProcessorParameter (index).info.id, true);
}

void Controller::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    gesture (plugin->getParameters().ofProcessorParameter (index).info.id, false);
}

void Controller::parameterValueChanged (int, float value) { edited (kBypassId, value); }

void Controller::parameterGestureChanged (int, bool starting) { gesture (kBypassId, starting); }

void Controller::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Any thread, the audio thread among them: only flags are set here.
    int flags = 0;
    if (details.latencyChanged)
        flags |= Vst::kLatencyChanged;
    if (details.nonParameterStateChanged && ! plugin->hostIsSetting())
        flags |= kDirty; // the user's change to what is saved; what a host restores is its own
    if (flags == 0)
        return;
    // Flags are added, not overwritten: a latency change followed by a dirty one leaves both for a
    // single update. They are set before the trigger, so the update it causes sees them.
    untold.fetch_or (flags);
    triggerAsyncUpdate();
}

void Controller::handleAsyncUpdate()
{
    // Taken and cleared in one step; a flag set after this triggers an update of its own.
    int flags = untold.exchange (0);
    if (plugin == nullptr)
        return;
    if ((flags & Vst::kLatencyChanged) != 0)
    {
        const int now = plugin->getProcessor().getLatencySamples();
        // A latency that went from 64 to 128 and back to 64 before this ran is no news, and the
        // host is spared a restart.
        if (now == latency)
            flags &= ~Vst::kLatencyChanged;
        latency = now;
    }
    // The host may change or drop its handler on its own thread meanwhile: this one is held.
    auto* host = heldHandler();
    if (host == nullptr)
        return;
    if ((flags & kDirty) != 0)
        if (auto* host2 = queried<Vst::IComponentHandler2> (host))
        {
            host2->setDirty (true);
            host2->release();
        }
    // kDirty is this class's own bit and no restart flag, so it is masked out of what the host
    // receives.
    if ((flags & ~kDirty) != 0)
        host->restartComponent (flags & ~kDirty);
    host->release();
}

tresult PLUGIN_API Controller::queryInterface (const TUID wanted, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    // Several bases derive from FUnknown, so one of them has to stand for it, and always the same
    // one: hosts compare FUnknown pointers to tell whether two interfaces belong to one object.
    if (is<FUnknown> (wanted) || is<IPluginBase> (wanted) || is<Vst::IEditController> (wanted)
        || FUnknownPrivate::iidEqual (wanted, iid.toTUID()))
        *obj = static_cast<Vst::IEditController*> (this);
    else if (is<Vst::IEditController2> (wanted))
        *obj = static_cast<Vst::IEditController2*> (this);
    else if (is<Vst::IMidiMapping> (wanted))
        *obj = static_cast<Vst::IMidiMapping*> (this);
    else if (is<Vst::ChannelContext::IInfoListener> (wanted))
        *obj = static_cast<Vst::ChannelContext::IInfoListener*> (this);
    else if (is<Vst::IConnectionPoint> (wanted))
        *obj = static_cast<Vst::IConnectionPoint*> (this);
    else if (is<Vst::IUnitInfo> (wanted))
        *obj = static_cast<Vst::IUnitInfo*> (this);
    else
        return kNoInterface;
    // The caller's reference, added only when an interface was found.
    addRef();
    return kResultOk;
}
} // namespace vst3
