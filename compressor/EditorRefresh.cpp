/*
 * Polls the processor on a timer and copies meters and switches into the editor's fields, from
 * which Panel paints. The link state comes first in each tick, because B's bypass lamp depends on
 * it. The small regions are repainted every time, the whole panel only when link or mono changes.
 */
#include "PluginEditor.h"

#include "Parameters.h"
#include "ui/CompressorColours.h"
#include "ui/Font.h"

namespace
{
constexpr float kInactiveAlpha = 0.32f;
const juce::Colour kPillHover{ 0xff26282c }, kPillBody{ 0xff0d0e0f };

void setActive (juce::Component& c, bool active)
{
    // Runs on every tick, so a control already in the right state is left alone. This relies on
    // enabled state and alpha being changed together.
    if (c.isEnabled() == active)
        return;
    c.setEnabled (active);
    c.setAlpha (active ? 1.0f : kInactiveAlpha);
}
} // namespace

// Parameters are stored as floats, so a switch counts as on above 0.5. The id must exist in apvts,
// because an unknown one yields a null pointer.
bool QF8526Editor::switchOn (const char* id) const { return processor.apvts.getRawParameterValue (id)->load() > 0.5f; }

void QF8526Editor::updateLinkState()
{
    const bool wasLinked = linked, wasMono = monoInput;
    linked = switchOn (pid::kLink);
    monoInput = processor.mainChannels.load() < 2;

    const Channel& b = channels[1];
    for (auto* knob : b.knobs())
        setActive (*knob, ! linked && ! monoInput);
    for (auto* sw : { b.rms.get(), b.soft.get(), b.bypass.get() })
        setActive (*sw, ! linked && ! monoInput);
    // These two stay usable under link, since B keeps its own choice there. Only a missing second
    // input disables them.
    for (auto* sw : { b.meterOut.get(), b.minus10.get() })
        setActive (*sw, ! monoInput);

    // Role caption and dimming lie outside the regions that timerCallback() refreshes, so they
    // need the full repaint.
    if (linked != wasLinked || monoInput != wasMono)
        panel.repaint();
}

void QF8526Editor::timerCallback()
{
    updateLinkState();
    for (int k = 0; k < 2; ++k)
    {
        const bool out = switchOn (k == 0 ? "moutA" : "moutB");
        meterGr[k] = processor.meterGrDb[k].load();
        meterLevel[k] = out ? processor.meterOutDb[k].load() : processor.meterInDb[k].load();
        meterGate[k] = processor.meterGateGain[k].load();
        showOutput[k] = out;
    }
    bypassed[0] = switchOn ("bypA");
    // A linked B shows A's bypass, whatever its own switch says.
    bypassed[1] = linked ? bypassed[0] : switchOn ("bypB");
    keyPresent = processor.keySignal.load();
    keyMode = switchOn (pid::kKey);

    // These repeat positions from Panel's painting: A's gate lamps start at 196 + 531 = 727,
    // inside the second rectangle, and the key message at y 194 is in the fifth. Anything moved
    // there must be moved here too.
    for (const auto& area : { juce::Rectangle<int> (196, 114, 320, 80),
                              { 706, 182, 90, 40 },
                              { 884, 114, 320, 80 },
                              { 1394, 182, 90, 40 },
                              { 796, 164, 88, 44 } })
        panel.repaint (area);

    pill.text = processor.keySource.isNotEmpty() ? processor.keySource : juce::String ("DAW");
    pill.repaint();
}

void QF8526Editor::Pill::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    // The half-pixel inset keeps the one-pixel outline inside the component, and max() prevents a
    // negative size when it has none yet.
    const juce::Rectangle<float> r (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f));
    const float corner = std::max (0.0f, h - 1.0f) * 0.5f;
    const bool hover = isMouseOver (false);

    g.setColour (hover ? kPillHover : kPillBody);
    g.fillRoundedRectangle (r, corner);
    g.setColour (col::amber.withAlpha (static_cast<juce::uint8> (hover ? 0xb2 : 0x59)));
    g.drawRoundedRectangle (r, corner, 1.0f);
    g.setFont (ui::font (7.5f, true));
    g.setColour (col::text);
    // The escaped bytes are not ASCII, so CharPointer_UTF8 has to tell juce::String how to read
    // them.
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x90 ")) + text
                    + juce::String (juce::CharPointer_UTF8 ("  \xe2\x96\xbe")),
                r, juce::Justification::centred, true);
}
