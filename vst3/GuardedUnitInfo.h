/*
 * Answers a host's unit and program-list questions from a framework object that may be absent.
 * Calls that return a tresult share one private helper, which reports a missing object as
 * kNotImplemented and a failed call as kInternalError. The counts and the selected unit have no
 * error code to return, so they fall back to 0 and the root unit. The two indexed lookups rely on
 * those counts for their range checks, so the fallback values decide what gets through.
 */
#pragma once
// The framework's unit and program-list answers behind a border post: out-texts and streams
// checked for null, every call guarded. Shared by the component and the controller, which both
// answer for the plug-in's units.

#include "border/core/Guarded.h"

#include <pluginterfaces/vst/ivstunits.h>

namespace vst3
{
// Leaves queryInterface, addRef and release to the derived class, which owns the reference count
// and passes the framework's object to the constructor.
class GuardedUnitInfo : public Steinberg::Vst::IUnitInfo
{
public:
    Steinberg::int32 PLUGIN_API getUnitCount() override
    {
        return inner == nullptr ? 0 : border::guarded (0, [&] { return inner->getUnitCount(); });
    }
    // Indexes outside the counts never reach the framework, which works out index − 1 unchecked.
    Steinberg::tresult PLUGIN_API getUnitInfo (Steinberg::int32 index, Steinberg::Vst::UnitInfo& info) override
    {
        // The bound comes from this object's own getter, so with no inner the count is 0 and each
        // index is refused. With 3 units, 0 to 2 go on, while -1 and 3 get kInvalidArgument.
        if (index < 0 || index >= getUnitCount())
            return Steinberg::kInvalidArgument;
        return call ([&] { return inner->getUnitInfo (index, info); });
    }
    Steinberg::int32 PLUGIN_API getProgramListCount() override
    {
        return inner == nullptr ? 0 : border::guarded (0, [&] { return inner->getProgramListCount(); });
    }
    Steinberg::tresult PLUGIN_API getProgramListInfo (Steinberg::int32 index, Steinberg::Vst::ProgramListInfo& info) override
    {
        // The same half-open range as for units: with no lists, even index 0 stops here.
        if (index < 0 || index >= getProgramListCount())
            return Steinberg::kInvalidArgument;
        return call ([&] { return inner->getProgramListInfo (index, info); });
    }
    Steinberg::tresult PLUGIN_API getProgramName (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                  Steinberg::Vst::String128 name) override
    {
        // Only the out-text is checked; the list and program numbers go on as given, for the
        // framework to judge.
        if (name == nullptr)
            return Steinberg::kInvalidArgument;
        return call ([&] { return inner->getProgramName (list, program, name); });
    }
    Steinberg::tresult PLUGIN_API getProgramInfo (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                  Steinberg::Vst::CString attribute,
                                                  Steinberg::Vst::String128 value) override
    {
        if (attribute == nullptr || value == nullptr)
            return Steinberg::kInvalidArgument;
        return call ([&] { return inner->getProgramInfo (list, program, attribute, value); });
    }
    Steinberg::tresult PLUGIN_API hasProgramPitchNames (Steinberg::Vst::ProgramListID list, Steinberg::int32 program) override
    {
        return call ([&] { return inner->hasProgramPitchNames (list, program); });
    }
    Steinberg::tresult PLUGIN_API getProgramPitchName (Steinberg::Vst::ProgramListID list, Steinberg::int32 program,
                                                       Steinberg::int16 pitch, Steinberg::Vst::String128 name) override
    {
        if (name == nullptr)
            return Steinberg::kInvalidArgument;
        return call ([&] { return inner->getProgramPitchName (list, program, pitch, name); });
    }
    Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override
    {
        // A UnitID cannot carry an error, so a missing inner or a failed call reads as the root
        // unit being selected.
        constexpr Steinberg::Vst::UnitID root = Steinberg::Vst::kRootUnitId;
        return inner == nullptr ? root : border::guarded (root, [&] { return inner->getSelectedUnit(); });
    }
    Steinberg::tresult PLUGIN_API selectUnit (Steinberg::Vst::UnitID unit) override
    {
        return call ([&] { return inner->selectUnit (unit); });
    }
    Steinberg::tresult PLUGIN_API getUnitByBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                                Steinberg::int32 bus, Steinberg::int32 channel,
                                                Steinberg::Vst::UnitID& unit) override
    {
        return call ([&] { return inner->getUnitByBus (type, dir, bus, channel, unit); });
    }
    Steinberg::tresult PLUGIN_API setUnitProgramData (Steinberg::int32 listOrUnit, Steinberg::int32 program,
                                                      Steinberg::IBStream* data) override
    {
        if (data == nullptr)
            return Steinberg::kInvalidArgument;
        return call ([&] { return inner->setUnitProgramData (listOrUnit, program, data); });
    }

protected:
    /** Takes over the reference to the framework's answers; null: the object has none. */
    explicit GuardedUnitInfo (Steinberg::Vst::IUnitInfo* framework) : inner (framework) {}
    // Protected, so outside code cannot delete the object through this base. It gives back the one
    // reference taken over at construction.
    ~GuardedUnitInfo()
    {
        if (inner != nullptr)
            inner->release();
    }
    // A copy would hold the same pointer without a reference of its own, and both destructors
    // would release it.
    GuardedUnitInfo (const GuardedUnitInfo&) = delete;
    GuardedUnitInfo& operator= (const GuardedUnitInfo&) = delete;

private:
    // The null test comes before the guard, so the lambdas can use inner unchecked. The fallback
    // is spelled as a tresult because kInternalError alone is an enumerator of another type.
    template <typename Call> Steinberg::tresult call (Call&& forward)
    {
        return inner == nullptr ? Steinberg::kNotImplemented
                                : border::guarded (Steinberg::tresult{ Steinberg::kInternalError }, forward);
    }

    // Fixed for the object's life, so a null test made once stays true.
    Steinberg::Vst::IUnitInfo* const inner;
};
} // namespace vst3
