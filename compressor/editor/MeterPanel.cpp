/*
 * Draws the moving part of the front panel for both channels: gain-reduction and level ladders,
 * gate lights and the key signal status. setValues stores a complete set of values and marks areas
 * for repainting, and paint later draws from that stored copy alone. Ordinary updates repaint only
 * small areas, while a change of link or mono state repaints everything.
 */
#include "MeterPanel.h"

#include "Colours.h"
#include "ui/Font.h"
#include "ui/Led.h"

namespace
{
constexpr float kDimmedChannel = 0.32f;

constexpr float kGrSteps[12]{ 1, 2, 3, 4, 6, 8, 10, 12, 15, 20, 25, 30 };
constexpr const char* kGrText[12]{ "1", "2", "3", "4", "6", "8", "10", "12", "15", "20", "25", "30" };
constexpr float kIoSteps[12]{ -30, -20, -15, -10, -6, -3, 0, 1, 2, 3, 4, 6 };
constexpr const char* kIoText[12]{ "-30", "-20", "-15", "-10", "-6", "-3", "0", "+1", "+2", "+3", "+4", "+6" };
// Lets a light come on slightly early, so that a reading that settles just short of a step still
// shows it: 2.96 dB lights the 3 dB lamp.
constexpr float kGrMargin = 0.05f;

// The parts that move with the meters, relative to a channel's left edge, and the key status.
const juce::Rectangle<int> kLadderArea{ 0, 114, 320, 80 };
// Anything that changes between ordinary updates must lie inside one of the repaint areas, or it
// would stay stale on screen. If a light or label is moved, move its area as well.
const juce::Rectangle<int> kGateLightArea{ 510, 182, 90, 40 };
const juce::Rectangle<int> kKeyStatusArea{ 796, 164, 88, 44 };

// Works on the index, so it is tied to the order of kIoSteps: index 6 is 0 dB and index 9 is +3
// dB.
juce::Colour levelColour (int i) { return i < 6 ? col::green : i < 9 ? col::yellow : col::peach; }

} // namespace

// Mouse clicks pass through to the components beneath.
MeterPanel::MeterPanel() { setInterceptsMouseClicks (false, false); }

void MeterPanel::setValues (const Values& v)
{
    // Compared before values is overwritten. These two flags change channel B's role text and its
    // fading, which reach beyond the small areas.
    const bool layoutChanged = v.linked != values.linked || v.monoInput != values.monoInput;
    values = v;
    if (layoutChanged)
    {
        repaint();
        return;
    }
    for (const int x : kChannelX)
    {
        repaint (kLadderArea.translated (x, 0));
        repaint (kGateLightArea.translated (x, 0));
    }
    repaint (kKeyStatusArea);
}

void MeterPanel::paint (juce::Graphics& g)
{
    paintChannel (g, 0);
    paintChannel (g, 1);
    paintKeyStatus (g);
}

void MeterPanel::paintKeyStatus (juce::Graphics& g) const
{
    if (! values.keyMode)
        return;
    if (values.keyPresent)
        ui::drawLabel (g, "KEY SIGNAL OK", col::green.withAlpha (static_cast<juce::uint8> (0xd9)),
                       ui::font (ui::kSmallText, true), { 796.0f, 194.0f, 88.0f, 10.0f });
    else
        ui::drawLabel (g, "NO KEY SIGNAL", col::red.withAlpha (static_cast<juce::uint8> (0xe6)), ui::font (ui::kSmallText, true),
                       { 796.0f, 194.0f, 88.0f, 10.0f });
}

void MeterPanel::paintChannel (juce::Graphics& g, int k) const
{
    const float b = static_cast<float> (kChannelX[k]);
    // Only channel B is ever dimmed, and only for a mono input; linking changes its role text but
    // not its brightness.
    const float a = (k == 1 && values.monoInput) ? kDimmedChannel : 1.0f;
    // withAlpha replaces the alpha instead of scaling it, so a translucent colour passed in would
    // lose its own transparency.
    const auto faded = [a] (juce::Colour c) { return c.withAlpha (a); };

    ui::drawLabel (g, k == 0 ? "A" : "B", faded (col::text), ui::font (22.0f, true),
                   { b + 436.0f, 138.0f, 76.0f, 30.0f });
    const juce::String role = k == 0 ? "CHANNEL / MASTER" : values.linked ? "FOLLOWS A" : "CHANNEL";
    ui::drawLabel (g, role, faded (col::dim), ui::font (ui::kSmallText, true), { b + 418.0f, 168.0f, 100.0f, 10.0f });

    g.setColour (faded (col::line));
    g.drawRoundedRectangle (b + 514.0f, 6.0f, 80.0f, 216.0f, 4.0f, 1.0f);
    ui::drawLabel (g, "GATE", faded (col::dim.brighter (0.3f)), ui::font (ui::kSmallText, true),
                   { b + 514.0f, 8.0f, 80.0f, 10.0f });

    const auto caption = ui::font (ui::kSmallText, true);
    ui::drawLabel (g, "GAIN REDUCTION  dB", faded (col::dim.brighter (0.3f)), caption,
                   { b + 14.0f, 118.0f, 200.0f, 10.0f }, juce::Justification::centredLeft);
    // This caption can change without a layout change. It lies inside kLadderArea, so an ordinary
    // update redraws it.
    ui::drawLabel (g, values.showOutput[k] ? "OUTPUT  dB" : "INPUT  dB", faded (col::dim.brighter (0.3f)), caption,
                   { b + 14.0f, 160.0f, 200.0f, 10.0f }, juce::Justification::centredLeft);

    const auto scale = ui::font (ui::kSmallText, false);
    for (int i = 0; i < 12; ++i)
    {
        const float x = b + 14.0f + 27.0f * static_cast<float> (i);
        // Each lamp is tested on its own, which fills the ladder from the left: 7 dB of reduction
        // lights 1, 2, 3, 4 and 6. Bypass darkens this row only, and the level row below keeps
        // showing the signal.
        const bool grLit = ! values.bypassed[k] && values.grDb[k] >= kGrSteps[i] - kGrMargin;
        const bool ioLit = values.levelDb[k] >= kIoSteps[i];
        ui::drawLed (g, { x, 130.0f, 19.0f, 7.0f }, col::red, grLit ? a : 0.0f);
        ui::drawLed (g, { x, 172.0f, 19.0f, 7.0f }, levelColour (i), ioLit ? a : 0.0f);
        ui::drawLabel (g, kGrText[i], faded (col::dim.brighter (0.4f)), scale, { x - 4.0f, 139.0f, 27.0f, 9.0f });
        ui::drawLabel (g, kIoText[i], faded (col::dim.brighter (0.4f)), scale, { x - 4.0f, 181.0f, 27.0f, 9.0f });
    }

    const float gate = values.gate[k];
    // OPEN switches on above 0.98, while CLOSED fades with the gate's gain: a gain of 0.25 lights
    // it at three quarters. The threshold below 1 lets OPEN light while the gain is still just
    // short of fully open.
    ui::drawLed (g, { b + 531.0f, 191.5f, 10.0f, 5.0f }, col::green, gate > 0.98f ? a : 0.0f);
    ui::drawLed (g, { b + 567.0f, 191.5f, 10.0f, 5.0f }, col::red, a * (1.0f - gate));
    const auto small = ui::font (ui::kSmallText, true);
    ui::drawLabel (g, "OPEN", faded (col::dim.brighter (0.4f)), small, { b + 516.0f, 201.0f, 40.0f, 9.0f });
    ui::drawLabel (g, "CLOSED", faded (col::dim.brighter (0.4f)), small, { b + 552.0f, 201.0f, 40.0f, 9.0f });
}
