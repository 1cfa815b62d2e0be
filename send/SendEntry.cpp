/*
 * Creates the sender's processor on the default key bus; the caller owns it.
 */
#include "SendProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new QFSendProcessor(); }
