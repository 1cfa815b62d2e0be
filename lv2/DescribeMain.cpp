// Writes the bundle's manifest.ttl and the plug-in's description into a bundle folder.
#include "Description.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " BUNDLE-FOLDER VERSION\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI framework;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->enableAllBuses();
    const auto& product = lv2::product();
    const auto d = lv2::describe (*processor, product, argv[2]);
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::String binary (product.binary);
    const bool written = bundle.createDirectory()
                      && bundle.getChildFile ("manifest.ttl").replaceWithText (d.manifest)
                      && bundle.getChildFile (binary.upToLastOccurrenceOf (".", false, false) + ".ttl")
                             .replaceWithText (d.plugin)
                      && (d.presets.isEmpty() || bundle.getChildFile (lv2::kPresetFile).replaceWithText (d.presets));
    if (! written)
        std::cerr << "cannot write the description into " << bundle.getFullPathName() << "\n";
    return written ? 0 : 1;
}
