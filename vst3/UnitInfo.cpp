/*
 * Answers a host's questions about units and programs from whatever processor programsOf returns
 * at that moment. There is one unit, the root, and it has one program list when the processor has
 * programs, otherwise none. getProgramListCount makes that decision, and the unit and list queries
 * build on it so that their answers agree.
 */
#include "UnitInfo.h"

#include "Text.h"

namespace vst3
{
using namespace Steinberg;

tresult PLUGIN_API UnitInfo::getUnitInfo (int32 index, Vst::UnitInfo& info)
{
    if (index != 0)
        return kInvalidArgument;
    info.id = Vst::kRootUnitId;
    info.parentUnitId = Vst::kNoParentUnitId;
    // Names the list only when getProgramListCount reports one, so a host is not sent to a list it
    // cannot query.
    info.programListId = getProgramListCount() > 0 ? kProgramList : Vst::kNoProgramListId;
    toString128 ("Root Unit", info.name);
    return kResultOk;
}

int32 PLUGIN_API UnitInfo::getProgramListCount()
{
    auto* processor = programsOf();
    // A missing processor and one without programs give the same answer, 0.
    return processor != nullptr && processor->getNumPrograms() > 0 ? 1 : 0;
}

tresult PLUGIN_API UnitInfo::getProgramListInfo (int32 index, Vst::ProgramListInfo& info)
{
    // A non-zero count also proves that programsOf is not null, which the lines below rely on.
    if (index != 0 || getProgramListCount() == 0)
        return kInvalidArgument;
    info.id = kProgramList;
    info.programCount = programsOf()->getNumPrograms();
    toString128 ("Factory Presets", info.name);
    return kResultOk;
}

tresult PLUGIN_API UnitInfo::getProgramName (Vst::ProgramListID list, int32 program, Vst::String128 name)
{
    if (name == nullptr)
        return kInvalidArgument;
    auto* processor = programsOf();
    // The null test must come before getNumPrograms. With 5 programs, indexes 0 to 4 pass.
    if (list != kProgramList || processor == nullptr || program < 0 || program >= processor->getNumPrograms())
    {
        // Ends the text before failing, so a host that ignores the result reads an empty name and
        // not leftover memory.
        name[0] = 0;
        return kInvalidArgument;
    }
    toString128 (processor->getProgramName (program), name);
    return kResultOk;
}

tresult PLUGIN_API UnitInfo::getProgramInfo (Vst::ProgramListID, int32, Vst::CString attribute, Vst::String128 value)
{
    // No program has attributes beyond its name.
    return attribute == nullptr || value == nullptr ? kInvalidArgument : kResultFalse;
}

// Missing output is an invalid argument; otherwise kResultFalse says there are no pitch names, as
// hasProgramPitchNames does.
tresult PLUGIN_API UnitInfo::getProgramPitchName (Vst::ProgramListID, int32, int16, Vst::String128 name)
{
    return name == nullptr ? kInvalidArgument : kResultFalse;
}

tresult PLUGIN_API UnitInfo::selectUnit (Vst::UnitID unit)
{
    // The root is already the selected unit, so selecting it succeeds without storing anything.
    return unit == Vst::kRootUnitId ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API UnitInfo::getUnitByBus (Vst::MediaType, Vst::BusDirection, int32, int32, Vst::UnitID& unit)
{
    unit = Vst::kRootUnitId; // every bus is the root unit's
    return kResultOk;
}

tresult PLUGIN_API UnitInfo::setUnitProgramData (int32, int32, IBStream* data)
{
    // Programs are the processor's own, not data a host sets.
    return data == nullptr ? kInvalidArgument : kResultFalse;
}
} // namespace vst3
