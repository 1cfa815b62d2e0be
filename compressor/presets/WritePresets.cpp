// Writes the factory presets as VST3 hosts and the program read them: a .vstpreset file and a
// saved-state file (what the program's "Load a saved state..." opens) for each preset.
//   qf8526-write-presets VST3-FOLDER PROGRAM-FOLDER
#include "FactoryPresets.h"

#include "vst3/PresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " VST3-FOLDER PROGRAM-FOLDER\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI framework;
    const auto here = juce::File::getCurrentWorkingDirectory();
    const juce::File vst3Folder = here.getChildFile (argv[1]), programFolder = here.getChildFile (argv[2]);
    if (! vst3Folder.createDirectory() || ! programFolder.createDirectory())
    {
        std::cerr << "cannot create the preset folders\n";
        return 1;
    }
    // Presets renamed or dropped from the table leave no file behind.
    for (const auto& [folder, suffix] :
         { std::pair (vst3Folder, presets::kVst3Suffix), std::pair (programFolder, presets::kProgramSuffix) })
        for (const auto& stale : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + suffix))
            stale.deleteFile();
    const auto classId = vst3::componentClassId (QF_MANUFACTURER_CODE, QF_PLUGIN_CODE);
    for (const auto& preset : presets::factory())
    {
        const auto state = presets::stateOf (preset);
        const auto vst3 = vst3::presetFile (classId, state, { "QF.8526", "Fx|Dynamics", preset.name });
        const juce::String name = preset.name;
        const bool written =
            vst3Folder.getChildFile (name + presets::kVst3Suffix).replaceWithData (vst3.getData(), vst3.getSize())
            && programFolder.getChildFile (name + presets::kProgramSuffix)
                   .replaceWithData (state.getData(), state.getSize());
        if (! written)
        {
            std::cerr << "cannot write the preset " << preset.name << "\n";
            return 1;
        }
    }
    return 0;
}
