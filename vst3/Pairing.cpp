/*
 * Keeps a process-wide register from numbers to plug-in instances, and implements the message and
 * connection point that carry such a number from one side to the other. A component enrols, its
 * number travels in a PairMessage, and the receiver reads it with namedComponent and looks it up
 * with enrolled. One mutex covers each access to the register.
 */
#include "Pairing.h"

#include <cstring>
#include <map>
#include <mutex>

namespace vst3
{
using namespace Steinberg;

namespace
{
struct Register
{
    std::mutex lock;
    // Weak, so being listed does not keep a plug-in alive; an entry whose plug-in has ended looks
    // up as null.
    std::map<int64, std::weak_ptr<Plugin>> live;
    // Only ever rises, so a withdrawn number is not handed to a later component.
    int64 next = 1;
};

Register& components()
{
    static Register instance;
    return instance;
}
} // namespace

int64 enrol (std::shared_ptr<Plugin> plugin)
{
    auto& r = components();
    const std::lock_guard<std::mutex> hold (r.lock);
    const int64 number = r.next++;
    r.live[number] = plugin;
    return number;
}

void withdraw (int64 number)
{
    auto& r = components();
    const std::lock_guard<std::mutex> hold (r.lock);
    r.live.erase (number);
}

std::shared_ptr<Plugin> enrolled (int64 number)
{
    auto& r = components();
    const std::lock_guard<std::mutex> hold (r.lock);
    const auto found = r.live.find (number);
    // lock() turns the entry into an owning pointer, so the plug-in cannot end while the caller
    // uses it.
    return found != r.live.end() ? found->second.lock() : nullptr;
}

tresult PLUGIN_API PairMessage::getInt (AttrID key, int64& value)
{
    if (key == nullptr || std::strcmp (key, kPairNumber) != 0)
        return kResultFalse;
    value = number;
    return kResultOk;
}

tresult PLUGIN_API PairMessage::queryInterface (const TUID wanted, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (is<FUnknown> (wanted) || is<Vst::IMessage> (wanted))
        *obj = static_cast<Vst::IMessage*> (this);
    else if (is<Vst::IAttributeList> (wanted))
        *obj = static_cast<Vst::IAttributeList*> (this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

PeerPoint::~PeerPoint()
{
    if (peer != nullptr)
        peer->release();
}

bool PeerPoint::hold (Vst::IConnectionPoint* other)
{
    // A second peer is refused rather than swapped in, so the first one's reference is not lost.
    if (peer != nullptr)
        return false;
    peer = other;
    peer->addRef();
    return true;
}

tresult PLUGIN_API PeerPoint::disconnect (Vst::IConnectionPoint* other)
{
    // The null test matters when no peer is held: null would equal peer and be released.
    if (other == nullptr || other != peer)
        return kInvalidArgument;
    peer->release();
    peer = nullptr;
    return kResultOk;
}

bool namedComponent (Vst::IMessage* message, int64& number)
{
    if (message == nullptr)
        return false;
    const char* id = message->getMessageID();
    auto* attributes = message->getAttributes();
    return id != nullptr && std::strcmp (id, kPairMessage) == 0 && attributes != nullptr
        && attributes->getInt (kPairNumber, number) == kResultOk;
}
} // namespace vst3
