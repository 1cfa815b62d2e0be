#pragma once
// The framework's edit controller with a border post between it and the host (see the source).

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace vst3
{
/** A controller in front of the framework's, taking over its reference; one reference to it. */
Steinberg::Vst::IEditController* guardController (Steinberg::Vst::IEditController* framework);
} // namespace vst3
