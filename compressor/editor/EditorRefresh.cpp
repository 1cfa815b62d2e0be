/*
 * Keeps the window in step with the processor between user actions. Each timer tick first settles
 * which of channel B's controls are usable, then copies the meter readings and switch states into
 * the meter panel. Both steps read the panel's current values, change their own fields and hand
 * the whole set back, so neither wipes what the other wrote. The key source pill is refreshed last
 * and draws itself here.
 */
#include "PluginEditor.h"

#include "Colours.h"
#include "compressor/processor/Parameters.h"
#include "ui/Font.h"

namespace
{
constexpr float kInactiveAlpha = 0.32f;
const juce::Colour kPillHover{ 0xff26282c }, kPillBody{ 0xff0d0e0f };

// Returns early when nothing changes, since this runs for B's controls on every timer tick.
void setActive (juce::Component& c, bool active)
{
    if (c.isEnabled() == active)
        return;
    c.setEnabled (active);
    c.setAlpha (active ? 1.0f : kInactiveAlpha);
}
} // namespace

// The id must name an existing parameter, because the result of the lookup is used directly.
// Switches count as on above the middle of the normalised 0 to 1 range.
bool QF8526Editor::switchOn (const char* id) const
{
    return processor.getParameterTree().getParameter (id)->getValue() > 0.5f;
}

void QF8526Editor::updateLinkState()
{
    auto shown = meters.getValues();
    shown.linked = switchOn (pid::kLink);
    shown.monoInput = processor.getMainChannels() < 2;

    const Channel& b = channels[1];
    for (auto* knob : b.knobs())
        setActive (*knob, ! shown.linked && ! shown.monoInput);
    for (auto* sw : { b.rms.get(), b.soft.get(), b.bypass.get() })
        setActive (*sw, ! shown.linked && ! shown.monoInput);
    // These two stay usable while linked: B still chooses for itself whether its meter shows input
    // or output.
    for (auto* sw : { b.meterOut.get(), b.minus10.get() })
        setActive (*sw, ! shown.monoInput);

    meters.setValues (shown);
}

void QF8526Editor::timerCallback()
{
    // Must come first: the copy taken next carries the fresh linked flag, which decides whose
    // bypass B shows below.
    updateLinkState();
    auto shown = meters.getValues();
    const auto readings = host.running (processor.getProcessedBlocks()) ? processor.readMeters()
                                                                         : QF8526Processor::kRestingMeters;
    for (int k = 0; k < 2; ++k)
    {
        const bool out = switchOn (k == 0 ? "moutA" : "moutB");
        shown.grDb[k] = readings.grDb[k];
        shown.levelDb[k] = out ? readings.outDb[k] : readings.inDb[k];
        shown.gate[k] = readings.gateGain[k];
        shown.showOutput[k] = out;
    }
    shown.bypassed[0] = switchOn ("bypA");
    shown.bypassed[1] = shown.linked ? shown.bypassed[0] : switchOn ("bypB");
    shown.keyPresent = processor.hasKeySignal();
    shown.keyMode = switchOn (pid::kKey);
    meters.setValues (shown);

    pill.text = processor.getKeySource().isNotEmpty() ? processor.getKeySource() : juce::String ("DAW");
    pill.repaint();
}

void QF8526Editor::Pill::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // Insetting by half a pixel keeps the one-pixel outline inside the bounds; the limits at zero
    // cover a component not yet sized.
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f));
    const float corner = std::max (0.0f, h - 1.0f) * 0.5f;
    const bool hover = isMouseOver (false);

    g.setColour (hover ? kPillHover : kPillBody);
    g.fillRoundedRectangle (r, corner);
    g.setColour (col::amber.withAlpha (static_cast<juce::uint8> (hover ? 0xb2 : 0x59)));
    g.drawRoundedRectangle (r, corner, 1.0f);
    // "← NAME  ▾": a long name gives way with an ellipsis, the arrow and the "▾" always show.
    const auto f = ui::font (ui::kSmallText, true);
    const juce::String arrow (juce::CharPointer_UTF8 ("\xe2\x86\x90 ")),
        mark (juce::CharPointer_UTF8 ("  \xe2\x96\xbe"));
    // At the pill's 68 by 17 size, r is 67 wide and the corner 8, so arrow, name and mark share
    // 59.
    const float room = r.getWidth() - corner - f.getStringWidthFloat (arrow + mark);
    g.setFont (f);
    g.setColour (col::text);
    g.drawText (arrow + ui::fitWithEllipsis (f, text, room) + mark, r, juce::Justification::centred, false);
}
