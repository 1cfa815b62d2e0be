// Both VST3 plug-ins' objects asked as a careless or hostile host asks them: every interface a
// host can reach leads back to the object it came from, and connection messages, unit and MIDI
// questions and channel texts that make no sense are answered without a crash. Each case runs in
// a forked child and ends with the plug-in still processing finite audio.
#include "HostileInput.h"
#include "support/Vst3Host.h"

#include <pluginterfaces/vst/ivstattributes.h>
#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <thread>

using namespace hostile;
using namespace Steinberg;
using testsupport::Vst3Plugin;

namespace
{
/** A message or attribute list as a host may make one: any id, attributes or none, one int under
    any key, and texts that fill the whole buffer with no end. */
class HostMessage final : public Vst::IMessage, public Vst::IAttributeList
{
public:
    // The id is kept as a pointer and must outlive the message, while the key is copied. With
    // withAttributes false, getAttributes() returns null, which a receiver has to expect.
    HostMessage (const char* messageId, bool withAttributes, const char* key = "", int64 value = 0)
        : id (messageId), attributes (withAttributes), intKey (key), intValue (value)
    {
    }

    FIDString PLUGIN_API getMessageID() override { return id; }
    // Ignored, so the id given at construction stands whatever the plug-in does with the message.
    void PLUGIN_API setMessageID (FIDString) override {}
    // The message is its own attribute list, so both share one lifetime and there is nothing
    // further to release.
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes ? this : nullptr; }

    // Answers for the one key given at construction and leaves value untouched for others. The
    // null test comes first because a std::string cannot be made from a null pointer.
    tresult PLUGIN_API getInt (AttrID key, int64& value) override
    {
        if (key == nullptr || std::string (key) != intKey)
            return kResultFalse;
        value = intValue;
        return kResultTrue;
    }
    // Succeeds for any key and fills the buffer to its last character. The size is in bytes, so
    // 256 bytes give 128 two-byte characters, with no null among them; a reader that trusts the
    // text to end would run past the buffer.
    tresult PLUGIN_API getString (AttrID, Vst::TChar* text, uint32 bytes) override
    {
        std::fill (text, text + bytes / sizeof (Vst::TChar), static_cast<Vst::TChar> ('A'));
        return kResultTrue;
    }
    tresult PLUGIN_API setInt (AttrID, int64) override { return kResultFalse; }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }
    // Offers no interface at all, not even FUnknown, so a plug-in cannot count on finding more
    // behind a message than it was handed.
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The count is not kept: these messages live on the stack of a case, and a release by the
    // plug-in must not destroy them.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    const char* id;
    bool attributes;
    std::string intKey;
    int64 intValue;
};

/** A message the host makes for a plug-in that asks for one: an id and int attributes. */
class StoredMessage final : public Vst::IMessage, public Vst::IAttributeList
{
public:
    FIDString PLUGIN_API getMessageID() override { return id.c_str(); }
    // A null id becomes an empty one, since assigning null to a std::string is undefined.
    void PLUGIN_API setMessageID (FIDString newId) override { id = newId != nullptr ? newId : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return this; }

    tresult PLUGIN_API setInt (AttrID key, int64 value) override
    {
        // Key and value are both copied, so the caller's key need not outlive the call; setting a
        // key again replaces its value.
        ints[key] = value;
        return kResultOk;
    }
    tresult PLUGIN_API getInt (AttrID key, int64& value) override
    {
        // Looked up with find(), not the subscript, so that asking for an unknown key neither adds
        // it nor reports 0 as if it had been set.
        const auto found = ints.find (key);
        if (found == ints.end())
            return kResultFalse;
        value = found->second;
        return kResultTrue;
    }
    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // A plain counter without locking, so a message has to stay with one thread at a time.
    uint32 PLUGIN_API addRef() override { return ++references; }
    uint32 PLUGIN_API release() override
    {
        // The new count is copied first because the object may be gone by the time it is returned.
        // Deleting itself means that it must come from new, as createInstance() makes it.
        const uint32 left = --references;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::string id;
    std::map<std::string, int64> ints;
    // Starts at one, the reference that createInstance() hands over; the plug-in's matching
    // release() is what frees the message.
    uint32 references = 1;
};

/** The host's application object, which makes messages. */
class HostApplication final : public Vst::IHostApplication
{
public:
    // An empty but terminated name, so a plug-in reading it finds a valid text.
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        name[0] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID cid, TUID, void** obj) override
    {
        // Messages are the one thing this host makes. A request for another class is turned down
        // before obj is written.
        if (! FUnknownPrivate::iidEqual (cid, Vst::IMessage::iid))
            return kNoInterface;
        *obj = static_cast<Vst::IMessage*> (new StoredMessage);
        return kResultOk;
    }
    // Knows its own interface and FUnknown, which is what a plug-in needs in order to find the
    // application behind the context passed to initialize(). No reference is counted, as the host
    // object is a local that outlives its users.
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (wanted, FUnknown::iid) || FUnknownPrivate::iidEqual (wanted, Vst::IHostApplication::iid))
        {
            *obj = static_cast<Vst::IHostApplication*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** A host's proxy between two connection points, as hosts that keep them apart put one: it
    passes messages on and nothing else. */
class ProxyPoint final : public Vst::IConnectionPoint
{
public:
    // Borrowed, not counted. It must be set before the first message and stay alive until both
    // sides are disconnected, because notify() uses it unchecked.
    Vst::IConnectionPoint* target = nullptr;

    // Does not call the target: the proxy counts as connected to both sides already, and the real
    // objects get their connect() from the case itself.
    tresult PLUGIN_API connect (IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API disconnect (IConnectionPoint*) override { return kResultOk; }
    // The receiver's own result goes back to the sender, so a refused message looks refused
    // through the proxy as well.
    tresult PLUGIN_API notify (Vst::IMessage* message) override { return target->notify (message); }
    // Hides the target: a plug-in that looks behind the connection point for its other half finds
    // nothing and has to pair through messages.
    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

/** Interface of object with a reference of its own, or null. */
template <typename Interface> Interface* ask (FUnknown& object)
{
    // A successful query adds a reference, so each non-null result must be released by the caller.
    void* found = nullptr;
    return object.queryInterface (Interface::iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
}

/** The FUnknown reached from object through interface wanted, or null. */
const void* rootThrough (FUnknown& object, const TUID wanted)
{
    // Goes there and back: object to the wanted interface, then from that interface to FUnknown.
    // By the COM rule that VST3 follows, the second step gives the same pointer whichever
    // interface it starts from.
    void* asked = nullptr;
    if (object.queryInterface (wanted, &asked) != kResultOk || asked == nullptr)
        return nullptr;
    // Valid for any interface because each one derives from FUnknown, so its first entries are
    // queryInterface, addRef and release.
    auto* through = static_cast<FUnknown*> (asked);
    FUnknown* root = ask<FUnknown> (*through);
    through->release();
    // Given back at once: the address serves as an identity to compare, which is why it is
    // returned as a pointer to const void that nobody calls through.
    if (root != nullptr)
        root->release();
    return root;
}

/** "" when every interface in wanted leads object back to its own FUnknown. */
std::string sameObjectThrough (FUnknown& object, std::initializer_list<std::pair<const char*, const FUID*>> wanted)
{
    // The object's own identity, against which each interface is measured.
    const void* root = rootThrough (object, FUnknown::iid);
    // A missing interface gives null and so differs from the root; it is reported with the same
    // words as one that leads elsewhere.
    for (const auto& [name, iid] : wanted)
        if (rootThrough (object, *iid) != root)
            return std::string (name) + " leads to another object";
    // Asked last: a query with nowhere to put the answer has to return kInvalidArgument, not write
    // through the null pointer.
    return object.queryInterface (FUnknown::iid, nullptr) == kInvalidArgument ? "" : "a null out-pointer was taken";
}

/** "" when the plug-in still processes finite audio (QF.SEND under a name of this process's). */
std::string stillRuns (const Product& product, Vst3Plugin& plugin)
{
    // The sender gets its own state before start(), so that it does not process under a name
    // shared with another process.
    if (std::string (product.stateRoot) == "QFSEND")
    {
        // Held in a local because bytes points into it until restore() has its copy.
        const auto own = ownSenderState();
        const auto* bytes = static_cast<const char*> (own.getData());
        plugin.restore ({ bytes, bytes + own.getSize() });
    }
    // The closing check of most cases: a plug-in that survived the odd calls must also still
    // process a block of 512 at 48 kHz without NaN or infinity.
    plugin.start (48000.0, 512);
    plugin.process (512);
    return finite (plugin.output (0), "output");
}

/** The class id of the first class of a category. */
std::vector<char> classId (IPluginFactory& factory, const char* category)
{
    // The first match wins. The bytes are copied out of info, which lives only for one round; with
    // no match the result is empty.
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info{};
        if (factory.getClassInfo (i, &info) == kResultOk && std::string (info.category) == category)
            return { info.cid, info.cid + sizeof (TUID) };
    }
    return {};
}

struct Case
{
    const char* what;
    // Returns an empty string for a pass and the reason otherwise. The product comes in as an
    // argument, so that one table serves both plug-ins.
    std::function<std::string (const Product&)> run;
};

// The position in this table is the case number handed to the fork. Each entry makes its own
// plug-in and does not rely on what another left behind, so entries can be added or moved freely.
const Case kCases[]{
    { "every interface leads back to the object it came from",
      [] (const Product& p) -> std::string
      {
          Vst3Plugin plugin (p.vst3Binary);
          using namespace Vst;
          auto problem = sameObjectThrough (plugin.getComponent(),
                                            { { "IAudioProcessor", &IAudioProcessor::iid },
                                              { "IConnectionPoint", &IConnectionPoint::iid },
                                              { "IUnitInfo", &IUnitInfo::iid },
                                              { "IProcessContextRequirements", &IProcessContextRequirements::iid } });
          // Asked only while nothing has gone wrong, so the first problem is the one that gets
          // reported; the checks below follow the same pattern.
          if (problem.empty())
              problem = sameObjectThrough (plugin.getController(),
                                           { { "IEditController2", &IEditController2::iid },
                                             { "IConnectionPoint", &IConnectionPoint::iid },
                                             { "IUnitInfo", &IUnitInfo::iid },
                                             { "IMidiMapping", &IMidiMapping::iid },
                                             { "IInfoListener", &ChannelContext::IInfoListener::iid } });
          // A controller's class id is no interface: asked for it, the controller hands out nothing.
          const auto cid = classId (plugin.getFactory(), kVstComponentControllerClass);
          void* bare = nullptr;
          // The id is passed where an interface id belongs. Only kResultOk counts as an answer.
          if (problem.empty() && plugin.getController().queryInterface (cid.data(), &bare) == kResultOk)
              problem = "the controller answered to its class id";
          if (problem.empty() && plugin.getFactory().queryInterface (IPluginFactory::iid, nullptr) != kInvalidArgument)
              problem = "the factory took a null out-pointer";
          return problem.empty() ? stillRuns (p, plugin) : problem;
      } },
    { "messages with no attributes or naming no controller of ours, connected or not",
      [] (const Product& p) -> std::string
      {
          Vst3Plugin plugin (p.vst3Binary);
          // Made straight from the factory, neither initialized nor connected, to stand beside the
          // component of plugin, which the test host has set up.
          auto* loose = testsupport::createFrom<Vst::IComponent> (plugin.getFactory(), kVstAudioEffectClass);
          int local = 0;
          // The attribute carries an address as a number. 1 and -1 would crash if followed; the
          // address of local is readable memory that holds no controller, so a plug-in that only
          // tests for null, or that happens to survive the read, is still caught by the result
          // below.
          const int64 addresses[]{ 1, -1, static_cast<int64> (reinterpret_cast<intptr_t> (&local)) };
          for (FUnknown* object : { static_cast<FUnknown*> (loose), static_cast<FUnknown*> (&plugin.getComponent()) })
          {
              auto* point = ask<Vst::IConnectionPoint> (*object);
              if (point == nullptr)
                  return "no connection point";
              HostMessage bare ("JuceVST3EditController", false);
              // The results of these two calls are not looked at: no message and a message without
              // attributes only have to return.
              point->notify (nullptr);
              point->notify (&bare);
              for (const int64 address : addresses)
              {
                  // The id and the key match what the component listens for, so that the refusal
                  // has to come from checking the number and not from an unknown message.
                  HostMessage naming ("JuceVST3EditController", true, "JuceVST3EditController", address);
                  if (point->notify (&naming) == kResultOk)
                      return "a message naming " + std::to_string (address) + " was taken";
              }
              // Returns the reference taken by ask() before moving on to the next object.
              point->release();
          }
          loose->release();
          auto* controllerPoint = ask<Vst::IConnectionPoint> (plugin.getController());
          // The first has a known id and no attribute list; the second has a list whose text fills
          // the whole buffer without an end.
          HostMessage text ("TextMessage", false), ended ("TextMessage", true);
          controllerPoint->notify (nullptr);
          controllerPoint->notify (&text);
          controllerPoint->notify (&ended);
          // The component's own message, naming no live component.
          for (const int64 number : { int64{ -1 }, int64{ 0 }, int64{ 1 } << 40 })
          {
              // -1 and 0 try the edges. 1 << 40 has 32 zero bits at the bottom, so a number cut
              // down to 32 bits would turn into 0 and no longer be the one that was sent.
              HostMessage forged ("QF.component", true, "number", number);
              if (controllerPoint->notify (&forged) == kResultOk)
                  return "a message naming component " + std::to_string (number) + " was taken";
          }
          controllerPoint->release();
          return stillRuns (p, plugin);
      } },
    { "a host's proxy between component and controller still pairs them",
      [] (const Product& p) -> std::string
      {
          // Connected directly by the test host. It supplies the factory and the parameter count
          // that the proxied pair must reach.
          Vst3Plugin connected (p.vst3Binary);
          auto& factory = connected.getFactory();
          auto* component = testsupport::createFrom<Vst::IComponent> (factory, kVstAudioEffectClass);
          auto* controller = testsupport::createFrom<Vst::IEditController> (factory, kVstComponentControllerClass);
          // Declared before the pair is initialized and alive until after both are terminated,
          // because they may keep the pointer in between.
          HostApplication host; // a host that makes messages for plug-ins that ask
          component->initialize (&host);
          controller->initialize (&host);
          auto* componentPoint = ask<Vst::IConnectionPoint> (*component);
          auto* controllerPoint = ask<Vst::IConnectionPoint> (*controller);
          // Each proxy is named after the side it delivers to: the component is connected to
          // toController, so its messages reach controllerPoint, and the other way round. Both
          // targets are set before either connect(), since a plug-in may send a message from
          // within that call.
          ProxyPoint toController, toComponent;
          toController.target = controllerPoint;
          toComponent.target = componentPoint;
          componentPoint->connect (&toController);
          controllerPoint->connect (&toComponent);
          // Counted while the proxies are still connected, as the pairing is what is being tested.
          const int32 paired = controller->getParameterCount(), expected = connected.getController().getParameterCount();
          // Undone in reverse of the set-up: disconnect with the same proxies, then terminate,
          // then release. The proxies are locals, so neither side may hold one past this point.
          componentPoint->disconnect (&toController);
          controllerPoint->disconnect (&toComponent);
          controller->terminate();
          component->terminate();
          // The connection points go first, being extra references to the two objects that are
          // released after them.
          for (FUnknown* object : std::initializer_list<FUnknown*>{ componentPoint, controllerPoint, controller, component })
              object->release();
          // Without this, a controller that has no parameters in either pairing would compare 0
          // with 0 and pass.
          if (expected == 0)
              return "the directly connected controller has no parameters";
          return paired == expected ? "" : std::to_string (paired) + " parameters against " + std::to_string (expected);
      } },
    { "a track name and saved states from two of the host's threads at once",
      [] (const Product& p) -> std::string
      {
          // A host passes the track's name from one thread while it saves and restores from
          // another (QF.SEND's name and "named by the user" flag are written by both).
          Vst3Plugin plugin (p.vst3Binary);
          auto* listener = ask<Vst::ChannelContext::IInfoListener> (plugin.getController());
          if (listener == nullptr)
              return "no channel listener";
          // One message for all calls, with an endless text, so that each call has a full-length
          // name to copy while the other thread reads or replaces it.
          HostMessage named ("", true);
          std::thread namer (
              [&]
              {
                  for (int i = 0; i < 2000; ++i)
                      listener->setChannelContextInfos (&named);
              });
          // Restores what it has just saved, so each round both reads and writes the state while
          // the name is being set.
          for (int i = 0; i < 300; ++i)
              plugin.restore (plugin.state());
          // Joined before the listener is released and before named goes out of scope, because the
          // thread uses both.
          namer.join();
          listener->release();
          return stillRuns (p, plugin);
      } },
    { "loading, processing, saving and restoring open no display, whatever DISPLAY names",
      [] (const Product& p) -> std::string
      {
          // A display that goes away ends every process connected to it: a plug-in that needs
          // none keeps the X library out of the host (the framework loads it for its first window).
          ::setenv ("DISPLAY", ":0", 1);
          // Made after DISPLAY is set, so that code looking for a display while the library loads
          // would find a name to try. The change stays within this forked child.
          Vst3Plugin plugin (p.vst3Binary);
          if (auto failed = stillRuns (p, plugin); ! failed.empty())
              return failed;
          // A full round of loading, processing, saving, restoring and asking the controller comes
          // before the check, as each step could bring the library in.
          const auto saved = plugin.state();
          plugin.restore (saved);
          plugin.getController().getParameterCount();
          // With RTLD_NOLOAD, dlopen loads nothing and gives a handle only if the library is
          // already in the process. Null therefore means that none of the steps above loaded it.
          return ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_NOLOAD) == nullptr ? "" : "the X library was loaded";
      } },
    { "unit, program, MIDI and channel questions out of every range",
      [] (const Product& p) -> std::string
      {
          Vst3Plugin plugin (p.vst3Binary);
          Vst::String128 name{};
          // Both halves answer unit questions through an object of their own, so each is asked
          // separately.
          for (FUnknown* object :
               { static_cast<FUnknown*> (&plugin.getComponent()), static_cast<FUnknown*> (&plugin.getController()) })
          {
              auto* units = ask<Vst::IUnitInfo> (*object);
              if (units == nullptr)
                  return "no unit answers";
              Vst::UnitInfo unit{};
              Vst::ProgramListInfo list{};
              Vst::UnitID found = 0;
              // Just below zero, well past the end, and the two ends of the int range, where
              // adding or subtracting one overflows. The answers are ignored here; the calls only
              // have to return without reading outside a list.
              for (const int32 index : { -1, 1000, INT_MIN, INT_MAX })
              {
                  units->getUnitInfo (index, unit);
                  units->getProgramListInfo (index, list);
                  units->getProgramName (index, index, name);
                  units->getProgramInfo (index, index, "name", name);
                  units->getProgramPitchName (index, index, -1, name);
                  units->hasProgramPitchNames (index, index);
                  units->getUnitByBus (Vst::kAudio, Vst::kInput, index, index, found);
                  units->selectUnit (index);
              }
              // Index 0 is used so that the null pointer is what gets refused. The exact code
              // kInvalidArgument is required, since another error could come from the index and
              // not from the missing argument.
              if (units->getProgramName (0, 0, nullptr) != kInvalidArgument
                  || units->getProgramInfo (0, 0, nullptr, name) != kInvalidArgument
                  || units->setUnitProgramData (0, 0, nullptr) != kInvalidArgument)
                  return "a null text or stream was taken";
              units->release();
          }
          auto* midi = ask<Vst::IMidiMapping> (plugin.getController());
          Vst::ParamID id = 0;
          // One half of each pair is ordinary and the other is out of range, so each refusal has a
          // single cause: channel -1 or 300 with controller 7, then controller 5000 or -3 on
          // channel 0. MIDI has 16 channels, 0 to 15 here.
          const std::pair<int16, int16> assignments[]{ { -1, 7 }, { 300, 7 }, { 0, 5000 }, { 0, -3 } };
          // Only kResultOk counts as assigned. Without a MIDI mapping there is nothing to ask, and
          // the loop passes.
          for (const auto& [channel, number] : assignments)
              if (midi != nullptr && midi->getMidiControllerAssignment (0, channel, number, id) == kResultOk)
                  return "MIDI channel " + std::to_string (channel) + ", controller " + std::to_string (number)
                      + " was assigned";
          if (midi != nullptr)
              midi->release();
          auto* listener = ask<Vst::ChannelContext::IInfoListener> (plugin.getController());
          HostMessage unended ("", true);
          if (listener != nullptr)
          {
              // First no attribute list at all, then one whose texts have no end.
              listener->setChannelContextInfos (nullptr);
              listener->setChannelContextInfos (&unended);
              listener->release();
          }
          return stillRuns (p, plugin);
      } },
};
} // namespace

// Runs the whole table once for each product. The case number indexes kCases both for running and
// for naming, so a failure is reported with the product and the sentence at the head of its entry.
TEST (HostileVst3, EveryInterfaceIsOursAndChecksWhatAHostHandsIt)
{
    for (const auto& product : kProducts)
        expectNone (testsupport::runForked (static_cast<int> (std::size (kCases)),
                                            [&] (int i) { return kCases[i].run (product); }),
                    [&] (int i) { return std::string (product.name) + ", " + kCases[i].what; });
}
