/*
 * Queries a loaded VST3 plug-in through its COM-style interfaces and writes the answers to one
 * text stream, a fact per line. Control runs from the factory to the component and processor, then
 * to the unit information of either side, and last to the parameters, all sharing the stream and
 * its number format. Optional interfaces are asked for at run time and released after use; one the
 * plug-in lacks just leaves its lines out. Order, separators and precision are part of the result,
 * so changing them changes the text for an unchanged plug-in.
 */
#include "Vst3Description.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <juce_core/juce_core.h>

#include <sstream>

namespace testsupport
{
namespace
{
using namespace Steinberg;

// Reads up to the terminating zero, so callers hand in zero-filled buffers: a call that writes
// nothing then yields an empty string. The cast only bridges two 16-bit character types; the
// result is UTF-8.
std::string text (const Vst::TChar* chars)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (chars)))
        .toStdString();
}

// Gives 32 digits, two per byte. The cast to unsigned keeps a byte of 0x80 or more from counting
// as negative, and the padding turns 0x0a into "0a" instead of "a".
std::string hex (const TUID id)
{
    std::string out;
    for (int i = 0; i < 16; ++i)
        out += juce::String::toHexString (static_cast<uint8> (id[i])).paddedLeft ('0', 2).toStdString();
    return out;
}

// A successful queryInterface adds a reference, so the caller must release a non-null result. Null
// means the object does not offer the interface.
template <typename Interface> Interface* ask (FUnknown& object)
{
    void* found = nullptr;
    return object.queryInterface (Interface::iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
}

void describeFactory (IPluginFactory& factory, std::ostream& out)
{
    PFactoryInfo info{};
    factory.getFactoryInfo (&info);
    out << "factory " << info.vendor << " | " << info.url << " | " << info.email << " | " << info.flags << "\n";
    auto* factory2 = ask<IPluginFactory2> (factory);
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        // Fresh and zeroed for each class, so no field carries over from the class before.
        PClassInfo2 c{};
        if (factory2 != nullptr && factory2->getClassInfo2 (i, &c) == kResultOk)
            out << "class " << hex (c.cid) << " | " << c.category << " | " << c.name << " | " << c.cardinality << " | "
                << c.classFlags << " | " << c.subCategories << " | " << c.vendor << " | " << c.version << " | "
                << c.sdkVersion << "\n";
    }
    if (factory2 != nullptr)
        factory2->release();
}

void describeComponent (Vst::IComponent& component, Vst::IAudioProcessor& processor, std::ostream& out)
{
    TUID controller{};
    component.getControllerClassId (controller);
    out << "controller class " << hex (controller) << "\n";
    // The enum values are printed as numbers: "buses 0 1 2" means two audio (0) output (1) buses.
    for (const auto type : { Vst::kAudio, Vst::kEvent })
        for (const auto dir : { Vst::kInput, Vst::kOutput })
        {
            const int32 count = component.getBusCount (type, dir);
            out << "buses " << type << " " << dir << " " << count << "\n";
            for (int32 b = 0; b < count; ++b)
            {
                Vst::BusInfo bus{};
                component.getBusInfo (type, dir, b, bus);
                Vst::SpeakerArrangement arrangement = 0;
                processor.getBusArrangement (dir, b, arrangement);
                out << "bus " << type << " " << dir << " " << b << " | " << text (bus.name) << " | " << bus.busType
                    << " | " << bus.flags << " | " << bus.channelCount << " | " << arrangement << "\n";
            }
        }
    // These are raw result codes, so 0 (kResultOk) means the sample size is supported.
    out << "sample sizes " << processor.canProcessSampleSize (Vst::kSample32) << " "
        << processor.canProcessSampleSize (Vst::kSample64) << "\n";
    out << "latency " << processor.getLatencySamples() << "\n";
    if (auto* requirements = ask<Vst::IProcessContextRequirements> (component))
    {
        out << "context requirements " << requirements->getProcessContextRequirements() << "\n";
        requirements->release();
    }
}

void describeUnits (Vst::IUnitInfo& units, std::ostream& out)
{
    out << "units " << units.getUnitCount() << " selected " << units.getSelectedUnit() << "\n";
    for (int32 u = 0; u < units.getUnitCount(); ++u)
    {
        Vst::UnitInfo info{};
        units.getUnitInfo (u, info);
        out << "unit " << info.id << " | " << info.parentUnitId << " | " << info.programListId << " | "
            << text (info.name) << "\n";
    }
    for (int32 l = 0; l < units.getProgramListCount(); ++l)
    {
        Vst::ProgramListInfo list{};
        units.getProgramListInfo (l, list);
        out << "program list " << list.id << " | " << list.programCount << " | " << text (list.name) << "\n";
        for (int32 p = 0; p < list.programCount; ++p)
        {
            Vst::String128 name{};
            units.getProgramName (list.id, p, name);
            out << "program " << p << " | " << text (name) << "\n";
        }
    }
    // Neither the root unit (0) nor the no-parent id (-1), so -2 in the text shows that the call
    // left the value untouched.
    Vst::UnitID byBus = -2;
    units.getUnitByBus (Vst::kAudio, Vst::kInput, 0, 0, byBus);
    out << "unit of first input " << byBus << "\n";
}

void describeParameters (Vst::IEditController& controller, std::ostream& out)
{
    out << "parameters " << controller.getParameterCount() << "\n";
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo p{};
        controller.getParameterInfo (i, p);
        out << "parameter " << p.id << " | " << text (p.title) << " | " << text (p.shortTitle) << " | "
            << text (p.units) << " | " << p.stepCount << " | " << p.defaultNormalizedValue << " | " << p.unitId
            << " | " << p.flags << "\n";
        // Each value goes to text and back, which shows what the text's rounding loses.
        for (const double v : { 0.0, 0.25, 0.5, 0.75, 1.0 })
        {
            Vst::String128 shown{};
            controller.getParamStringByValue (p.id, v, shown);
            // Outside the normalized range of 0 to 1, so a text the controller does not parse
            // stands out from one read as 0.
            Vst::ParamValue back = -1.0;
            controller.getParamValueByString (p.id, shown, back);
            out << "  at " << v << " | " << text (shown) << " | reads back " << back << " | plain "
                << controller.normalizedParamToPlain (p.id, v) << "\n";
        }
    }
}
} // namespace

std::string describe (Vst3Plugin& plugin)
{
    std::ostringstream out;
    // Nine significant digits instead of the default six, for every floating-point value the
    // helpers write: a third prints as 0.333333333.
    out.precision (9);
    describeFactory (plugin.getFactory(), out);
    describeComponent (plugin.getComponent(), plugin.getProcessor(), out);
    // Either side may offer the unit interface. When both do, the block appears twice, the
    // component's first.
    for (FUnknown* side : { static_cast<FUnknown*> (&plugin.getComponent()), static_cast<FUnknown*> (&plugin.getController()) })
        if (auto* units = ask<Vst::IUnitInfo> (*side))
        {
            describeUnits (*units, out);
            units->release();
        }
    describeParameters (plugin.getController(), out);
    return out.str();
}
} // namespace testsupport
