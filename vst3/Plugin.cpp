#include "Plugin.h"

#include "border/core/HostValue.h"

#include <cmath>

namespace vst3
{
Plugin::Plugin()
    : processor (createPluginFilter()), parameters (*processor, bypass, product().meters)
{
}

Plugin::~Plugin() = default;

bool Plugin::setFromHost (const Parameters::Entry& entry, double value)
{
    if (entry.parameter == nullptr || ! std::isfinite (value))
        return false;
    const HostSetting fromHost (*this);
    applyFromProcess (entry, value);
    return true;
}

void Plugin::applyFromProcess (const Parameters::Entry& entry, double value) noexcept
{
    const auto held = border::hostValue (value, 0.0, 1.0);
    if (! held.has_value() || entry.parameter == nullptr)
        return;
    const auto normalised = static_cast<float> (*held);
    auto& parameter = *entry.parameter;
    if (parameter.getValue() != normalised)
    {
        parameter.setValue (normalised);
        parameter.sendValueChangedMessageToListeners (normalised);
    }
}
} // namespace vst3
