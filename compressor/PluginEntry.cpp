/*
 * Gives the JUCE wrapper a new processor on each call, which the caller must delete.
 */
#include "compressor/editor/PluginEditor.h"

namespace
{
juce::AudioProcessorEditor* makeEditor (QF8526Processor& processor) { return new QF8526Editor (processor); }
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QF8526Processor (keybus::shared, makeEditor); }
