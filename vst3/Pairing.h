#pragma once
// How a component and its edit controller find each other. On connect the component sends its
// peer a message carrying its number among the live components of this library; a controller
// that receives it (directly, or through a proxy the host puts between them) takes the
// component's plug-in instance when that number names a live one. A number that names none is
// not believed: a message is never taken for an address.

#include "ComObject.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <memory>

namespace vst3
{
class Plugin;

inline constexpr const char* kPairMessage = "QF.component";
inline constexpr const char* kPairNumber = "number";

/** A live component's plug-in, under a number of its own until withdrawn. */
Steinberg::int64 enrol (std::shared_ptr<Plugin> plugin);
void withdraw (Steinberg::int64 number);
/** The plug-in of the live component with this number, or null. */
std::shared_ptr<Plugin> enrolled (Steinberg::int64 number);

/** The component's message naming its number. */
class PairMessage final : public Steinberg::Vst::IMessage, public Steinberg::Vst::IAttributeList, private RefCounted
{
public:
    explicit PairMessage (Steinberg::int64 componentNumber) : number (componentNumber) {}

    Steinberg::FIDString PLUGIN_API getMessageID() override { return kPairMessage; }
    void PLUGIN_API setMessageID (Steinberg::FIDString) override {}
    Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override { return this; }

    Steinberg::tresult PLUGIN_API getInt (AttrID key, Steinberg::int64& value) override;
    Steinberg::tresult PLUGIN_API setInt (AttrID, Steinberg::int64) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setFloat (AttrID, double) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API getFloat (AttrID, double&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API setString (AttrID, const Steinberg::Vst::TChar*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getString (AttrID, Steinberg::Vst::TChar*, Steinberg::uint32) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API setBinary (AttrID, const void*, Steinberg::uint32) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getBinary (AttrID, const void*&, Steinberg::uint32&) override
    {
        return Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID wanted, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    const Steinberg::int64 number;
};

/** A connection point of one peer, held until the host disconnects it or the object ends; connect
    and notify are each side's own. */
class PeerPoint : public Steinberg::Vst::IConnectionPoint
{
public:
    Steinberg::tresult PLUGIN_API disconnect (Steinberg::Vst::IConnectionPoint* other) override;

protected:
    PeerPoint() = default;
    ~PeerPoint();
    PeerPoint (const PeerPoint&) = delete;
    PeerPoint& operator= (const PeerPoint&) = delete;

    /** Takes other as the peer, with a reference of its own; false when one is held already. */
    bool hold (Steinberg::Vst::IConnectionPoint* other);

    Steinberg::Vst::IConnectionPoint* peer = nullptr;
};

/** The component number a message names, when it is the component's message. */
bool namedComponent (Steinberg::Vst::IMessage* message, Steinberg::int64& number);
} // namespace vst3
