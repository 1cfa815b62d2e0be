#pragma once
// The processor's own editor as a VST3 view, embedded in the host's X11 window. No display is
// opened before a view is attached: loading, processing and saving need none. Where the host's
// frame offers its run loop, the framework's messages and the window's X events run on the host's
// interface thread, from a timer of the host's; where it offers none, the plug-in's own message
// thread runs them. Sizes and content scales a host asks for are held to what the screens show.

#include "Plugin.h"

#include <pluginterfaces/gui/iplugview.h>

#include <memory>

namespace vst3
{
/** A view of the plug-in's editor, with a reference for the host. */
Steinberg::IPlugView* makeView (std::shared_ptr<Plugin> plugin);
} // namespace vst3
