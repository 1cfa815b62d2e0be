#pragma once
// The framework's edit controller with a border post between it and the host (see the source).

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace vst3
{
/** A controller in front of the framework's, taking over its reference; one reference to it.
    frameworkAddress: the framework controller's own address, the one its message to the
    component names (null when unknown: a host's proxy then cannot pair them). */
Steinberg::Vst::IEditController* guardController (Steinberg::Vst::IEditController* framework,
                                                  const void* frameworkAddress);
} // namespace vst3
