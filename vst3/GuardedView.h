#pragma once
// The framework's editor view with a border post between it and the host: sizes and scale
// factors held to what a screen can show (and refused when they are no size at all) before the
// framework sizes a picture for them, every call guarded, and the host's frame told of this
// view, never the framework's, so a host's resize comes back through here.

#include <pluginterfaces/gui/iplugview.h>

namespace vst3
{
/** A view in front of the framework's, taking over its reference; one reference to it. */
Steinberg::IPlugView* guardView (Steinberg::IPlugView* framework);
} // namespace vst3
