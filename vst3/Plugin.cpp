/*
 * Carries values from the host into the processor's parameters. setFromHost sets a parameter and
 * tells its listeners at once, while applyFromProcess only records the value on the audio thread
 * and leaves the telling to a later tellHostValues. Both ways of telling run under a HostSetting,
 * so a listener that asks hostIsSetting can recognise the host's change.
 */
#include "Plugin.h"

#include "border/core/HostValue.h"

namespace vst3
{
// Members are built in the order the class declares them: the JUCE framework before the processor,
// the bypass before the parameters that point to it, and fromProcess last, since it is made from
// parameters.settable().
Plugin::Plugin() : processor (createPluginFilter()), parameters (*processor, bypass, product().meters) {}

Plugin::~Plugin() = default;

bool Plugin::setFromHost (const Parameters::Entry& entry, double value)
{
    const auto held = border::hostValue (value, 0.0, 1.0);
    if (! held.has_value() || entry.parameter == nullptr)
        return false;
    const HostSetting fromHost (*this);
    const auto normalised = static_cast<float> (*held);
    auto& parameter = *entry.parameter;
    // An unchanged value tells no listener but still counts as success.
    if (parameter.getValue() != normalised)
    {
        parameter.setValue (normalised);
        parameter.sendValueChangedMessageToListeners (normalised);
    }
    return true;
}

void Plugin::applyFromProcess (const Parameters::Entry& entry, double value) noexcept
{
    if (const auto held = border::hostValue (value, 0.0, 1.0); held.has_value() && entry.parameter != nullptr)
        fromProcess.set (entry.index, static_cast<float> (*held));
}

void Plugin::tellHostValues()
{
    const HostSetting fromHost (*this);
    fromProcess.tell();
}
} // namespace vst3
