#pragma once
// The settings in the VST3 states that release 1.4.1 saved (fixtures/), as a user could leave
// them: every parameter away from its default, a key source, a key delay and a zoom; and a sender
// the user named; and what the release described of itself to hosts. The fixtures were written
// by Vst3FixtureMaker from the release's own bundles.

#include <juce_core/juce_core.h>

namespace saved
{
struct Setting
{
    const char* id;
    float plain; // in the parameter's own units; a switch is 0 or 1
};

// clang-format off
inline constexpr Setting kCompressor[]{
    { "thrA", -12.5f }, { "thrB", 6.0f },   { "ratioA", 0.75f }, { "ratioB", 0.125f }, { "atkA", 3.0f },
    { "atkB", 40.0f },  { "relA", 120.0f }, { "relB", 900.0f },  { "outA", -3.5f },    { "outB", 2.0f },
    { "gthrA", 0.25f }, { "gthrB", 0.5f },  { "grateA", 80.0f }, { "grateB", 500.0f }, { "rmsA", 1.0f },
    { "rmsB", 0.0f },   { "softA", 0.0f },  { "softB", 1.0f },   { "moutA", 0.0f },    { "moutB", 1.0f },
    { "bypA", 0.0f },   { "bypB", 1.0f },   { "m10A", 1.0f },    { "m10B", 0.0f },     { "link", 0.0f },
    { "key", 1.0f },
};
// clang-format on
inline constexpr const char* kKeySource = "KICK IN";
inline constexpr float kKeyDelayMs = 12.5f;
inline constexpr float kUiScale = 1.25f;

inline constexpr const char* kSenderName = "OVERHEAD L";

/** Where the fixtures are, and each one's file name. */
inline juce::File fixture (const char* name) { return juce::File (QF_VST3_FIXTURES).getChildFile (name); }
inline constexpr const char* kCompressorComponent = "qf8526-1.4.1-component.bin";
inline constexpr const char* kCompressorController = "qf8526-1.4.1-controller.bin";
inline constexpr const char* kSenderComponent = "qfsend-1.4.1-component.bin";
inline constexpr const char* kSenderController = "qfsend-1.4.1-controller.bin";
/** What release 1.4.1 told hosts of each plug-in (testsupport::describe). */
inline constexpr const char* kCompressorInterface = "qf8526-1.4.1-interface.txt";
inline constexpr const char* kSenderInterface = "qfsend-1.4.1-interface.txt";
} // namespace saved
