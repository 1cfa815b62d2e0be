#pragma once
// Everything a VST3 host reads of a plug-in before it runs one, as text: the factory's classes,
// the buses, the units and program lists, and every parameter with its texts at a few values.
// A release's description is kept as a fixture so that a later build is held to what saved
// projects and host automation rely on.

#include "Vst3Host.h"

#include <string>

namespace testsupport
{
/** The plug-in's description, a line per fact. */
std::string describe (Vst3Plugin& plugin);
} // namespace testsupport
