// Writes the bundle's manifest.ttl and the plug-in's description into a bundle folder.
#include "Description.h"

#include <iostream>

// Returns 0 on success, 1 when a file or the folder could not be written and 2 on wrong arguments.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: " << argv[0] << " BUNDLE-FOLDER VERSION\n";
        return 2;
    }
    // Declared before the processor so that it is destroyed after it: the framework must outlive
    // the objects that use it.
    const juce::ScopedJuceInitialiser_GUI framework;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    processor->enableAllBuses();
    const auto& product = lv2::product();
    const auto d = lv2::describe (*processor, product, argv[2]);
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::String binary (product.binary);
    // Unix line endings: the framework's default would be a Windows file's.
    const auto write = [&] (const juce::String& name, const juce::String& text)
    { return bundle.getChildFile (name).replaceWithText (text, false, false, "\n"); };
    // The chain stops at the first failure. The second file's name must match the one describe
    // puts into the manifest: x.so gives x.ttl.
    const bool written = bundle.createDirectory() && write ("manifest.ttl", d.manifest)
        && write (binary.upToLastOccurrenceOf (".", false, false) + ".ttl", d.plugin)
        && (d.presets.isEmpty() || write (lv2::kPresetFile, d.presets));
    if (! written)
        std::cerr << "cannot write the description into " << bundle.getFullPathName() << "\n";
    return written ? 0 : 1;
}
