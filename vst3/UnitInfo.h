#pragma once
// The plug-in's units and program list, as saved projects know them: the root unit only, with
// one program list of the processor's programs. The component and the controller both answer.

#include "ComObject.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace vst3
{
class UnitInfo : public Steinberg::Vst::IUnitInfo
{
public:
    /** The program list's identifier ('prst'). */
    static constexpr Steinberg::Vst::ProgramListID kProgramList = 0x70727374;

    Steinberg::int32 PLUGIN_API getUnitCount() override { return 1; }
    Steinberg::tresult PLUGIN_API getUnitInfo (Steinberg::int32 index, Steinberg::Vst::UnitInfo& info) override;
    Steinberg::int32 PLUGIN_API getProgramListCount() override;
    Steinberg::tresult PLUGIN_API getProgramListInfo (Steinberg::int32 index,
                                                      Steinberg::Vst::ProgramListInfo& info) override;
    Steinberg::tresult PLUGIN_API getProgramName (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                  Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API getProgramInfo (Steinberg::Vst::ProgramListID, Steinberg::int32,
                                                  Steinberg::Vst::CString attribute,
                                                  Steinberg::Vst::String128 value) override;
    Steinberg::tresult PLUGIN_API hasProgramPitchNames (Steinberg::Vst::ProgramListID, Steinberg::int32) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API getProgramPitchName (Steinberg::Vst::ProgramListID, Steinberg::int32,
                                                       Steinberg::int16, Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return Steinberg::Vst::kRootUnitId; }
    Steinberg::tresult PLUGIN_API selectUnit (Steinberg::Vst::UnitID unit) override;
    Steinberg::tresult PLUGIN_API getUnitByBus (Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection,
                                                Steinberg::int32, Steinberg::int32,
                                                Steinberg::Vst::UnitID& unit) override;
    Steinberg::tresult PLUGIN_API setUnitProgramData (Steinberg::int32, Steinberg::int32,
                                                      Steinberg::IBStream* data) override;

protected:
    UnitInfo() = default;
    ~UnitInfo() = default;
    /** The processor whose programs are listed; null before there is one (a controller not yet
        connected), when there are none. */
    virtual juce::AudioProcessor* programsOf() = 0;
};
} // namespace vst3
