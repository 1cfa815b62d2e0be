/*
 * Paints the compressor's front panel in fixed canvas coordinates: background first, then frame
 * and lettering, then the two channel strips with their lamps. It reads only values that the
 * editor has already copied, such as meterGr, linked and keyMode, and never asks the processor
 * itself. A change therefore shows once the timer has stored it and asked for a repaint.
 */
#include "PluginEditor.h"

#include "ui/CompressorColours.h"
#include "ui/Font.h"
#include "ui/Led.h"
#include "ui/Logo.h"
#include "ui/Texture.h"

namespace
{
constexpr int kTextureSeed = 8526, kTextureLines = 260;
constexpr float kDimmedChannel = 0.32f;
const juce::Colour kEar{ 0xff17181a }, kSlot{ 0xff050505 };

// Each threshold shares its index with the label in the text array below it, so the two must
// change together, and the loop in paintChannel() expects twelve.
constexpr float kGrSteps[12]{ 1, 2, 3, 4, 6, 8, 10, 12, 15, 20, 25, 30 };
constexpr const char* kGrText[12]{ "1", "2", "3", "4", "6", "8", "10", "12", "15", "20", "25", "30" };
constexpr float kIoSteps[12]{ -30, -20, -15, -10, -6, -3, 0, 1, 2, 3, 4, 6 };
constexpr const char* kIoText[12]{ "-30", "-20", "-15", "-10", "-6", "-3", "0", "+1", "+2", "+3", "+4", "+6" };
// Lights a lamp slightly early, so a reduction of 0.96 dB already counts as 1 dB and a reading
// just under a mark does not leave it dark.
constexpr float kGrMargin = 0.05f;

// Lamps 0 to 5 (-30 to -3) are green, 6 to 8 (0 to +2) yellow and 9 to 11 (+3 to +6) peach.
juce::Colour levelColour (int i) { return i < 6 ? col::green : i < 9 ? col::yellow : col::peach; }

// The final true lets JUCE shorten text that is too wide with an ellipsis instead of cutting it
// off.
void text (juce::Graphics& g, const juce::String& s, juce::Colour c, juce::Font f, juce::Rectangle<float> box,
           juce::Justification j = juce::Justification::centred)
{
    g.setColour (c);
    g.setFont (f);
    g.drawText (s, box, j, true);
}

// e is the left side of the ear, edge the x of its dark seam and s the left side of its slots. The
// seam faces the panel: at 36 for the left ear, just past its 36 units, and at 1494 for the right
// one, on its first unit.
void paintEar (juce::Graphics& g, float e, float edge, float s)
{
    g.setColour (kEar);
    g.fillRect (juce::Rectangle<float> (e, 0.0f, 36.0f, 228.0f));
    // withAlpha() takes either a byte from 0 to 255 or a float from 0 to 1. The cast selects the
    // byte form, so 0x80 means about half.
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillRect (juce::Rectangle<float> (edge, 0.0f, 1.0f, 228.0f));
    for (const float y : { 29.5f, 189.5f })
    {
        g.setColour (kSlot);
        g.fillRoundedRectangle (s, y, 18.0f, 9.0f, 4.5f);
        g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x0f)));
        // The faint light outline sits 0.7 lower than the slot, which makes the slot look sunk
        // into the metal.
        g.drawRoundedRectangle (s, y + 0.7f, 18.0f, 9.0f, 4.5f, 0.8f);
    }
}
} // namespace

void QF8526Editor::Panel::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (kCanvasWidth), h = static_cast<float> (kCanvasHeight);
    // The gradient and texture cover the full canvas, so they must come before everything else or
    // they would hide it.
    g.setGradientFill (juce::ColourGradient (col::panelTop, 0.0f, 0.0f, col::panelBot, 0.0f, h, false));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, h));
    ui::paintBrushedTexture (g, w, h, kTextureSeed, kTextureLines);

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x12)));
    g.fillRect (juce::Rectangle<float> (0.0f, 1.0f, w, 1.0f));
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x99)));
    g.fillRect (juce::Rectangle<float> (0.0f, 227.0f, w, 1.0f));
    paintEar (g, 0.0f, 36.0f, 9.0f);
    paintEar (g, 1494.0f, 1494.0f, 1503.0f);

    auto wordmarkFont = ui::font (30.0f, false);
    wordmarkFont.setExtraKerningFactor (0.02f);
    ui::drawWordmark (g, ".8526", wordmarkFont, 50.0f, 44.0f, editor.logoHover ? col::amber : col::text);
    g.setColour (col::amber);
    g.fillRect (juce::Rectangle<float> (51.0f, 62.0f, 22.0f, 2.0f));

    const auto caption = ui::font (7.5f, true);
    text (g, "DUAL CHANNEL", col::dim.brighter (0.4f), caption, { 50.0f, 104.0f, 150.0f, 10.0f },
          juce::Justification::centredLeft);
    text (g, "COMPRESSOR / LIMITER / GATE", col::dim.brighter (0.4f), caption, { 50.0f, 115.0f, 150.0f, 10.0f },
          juce::Justification::centredLeft);

    g.setColour (col::line);
    for (const float x : { 190.0f, 796.0f, 880.0f })
        g.fillRect (juce::Rectangle<float> (x, 14.0f, 1.0f, 200.0f));

    paintChannel (g, 0);
    paintChannel (g, 1);

    const auto centre = ui::font (8.0f, true);
    text (g, "STEREO LINK", col::dim.brighter (0.3f), centre, { 796.0f, 44.0f, 88.0f, 10.0f });
    text (g, "SIDECHAIN", col::dim.brighter (0.3f), centre, { 796.0f, 114.0f, 88.0f, 10.0f });
    // The message appears only while the key is switched on; with it off, a missing key is no
    // concern and the space stays empty.
    if (editor.keyMode)
    {
        if (editor.keyPresent)
            text (g, "KEY SIGNAL OK", col::green.withAlpha (static_cast<juce::uint8> (0xd9)), ui::font (7.0f, true),
                  { 796.0f, 194.0f, 88.0f, 10.0f });
        else
            text (g, "NO KEY SIGNAL", col::red.withAlpha (static_cast<juce::uint8> (0xe6)), ui::font (7.0f, true),
                  { 796.0f, 194.0f, 88.0f, 10.0f });
    }
}

void QF8526Editor::Panel::paintChannel (juce::Graphics& g, int k)
{
    // Every x below is relative to b, so both strips share one layout: the lamp rows start at 210
    // for A and 898 for B.
    const float b = static_cast<float> (k == 0 ? 196 : 884);
    const float a = (k == 1 && editor.monoInput) ? kDimmedChannel : 1.0f;
    // withAlpha() replaces the alpha a colour already has and does not multiply it, so a
    // translucent colour passed in here would turn opaque at a = 1.
    const auto faded = [a] (juce::Colour c) { return c.withAlpha (a); };

    text (g, k == 0 ? "A" : "B", faded (col::text), ui::font (22.0f, true), { b + 436.0f, 138.0f, 76.0f, 30.0f });
    // Strip A is always the master. Only B's caption depends on the link, which is why a change of
    // linked needs a full repaint.
    const juce::String role = k == 0 ? "CHANNEL / MASTER" : editor.linked ? "FOLLOWS A" : "CHANNEL";
    text (g, role, faded (col::dim), ui::font (7.0f, true), { b + 424.0f, 168.0f, 100.0f, 10.0f });

    g.setColour (faded (col::line));
    g.drawRoundedRectangle (b + 514.0f, 6.0f, 80.0f, 216.0f, 4.0f, 1.0f);
    text (g, "GATE", faded (col::dim.brighter (0.3f)), ui::font (8.0f, true), { b + 514.0f, 8.0f, 80.0f, 10.0f });

    const auto caption = ui::font (7.5f, true);
    text (g, "GAIN REDUCTION  dB", faded (col::dim.brighter (0.3f)), caption, { b + 14.0f, 118.0f, 200.0f, 10.0f },
          juce::Justification::centredLeft);
    text (g, editor.showOutput[k] ? "OUTPUT  dB" : "INPUT  dB", faded (col::dim.brighter (0.3f)), caption,
          { b + 14.0f, 160.0f, 200.0f, 10.0f }, juce::Justification::centredLeft);

    const auto scale = ui::font (6.8f, false);
    for (int i = 0; i < 12; ++i)
    {
        // Lamps are 19 wide at a pitch of 27. The label box starts 4 to the left and is 27 wide,
        // so its centre, x + 9.5, is also the lamp's.
        const float x = b + 14.0f + 27.0f * static_cast<float> (i);
        // The lamps form a bar, each lit from its own threshold up: a reduction of 4 dB lights 1,
        // 2, 3 and 4. Bypass darkens this row, while the level row below goes on showing.
        const bool grLit = ! editor.bypassed[k] && editor.meterGr[k] >= kGrSteps[i] - kGrMargin;
        const bool ioLit = editor.meterLevel[k] >= kIoSteps[i];
        ui::drawLed (g, { x, 130.0f, 19.0f, 7.0f }, col::red, grLit ? a : 0.0f);
        ui::drawLed (g, { x, 172.0f, 19.0f, 7.0f }, levelColour (i), ioLit ? a : 0.0f);
        text (g, kGrText[i], faded (col::dim.brighter (0.4f)), scale, { x - 4.0f, 139.0f, 27.0f, 9.0f });
        text (g, kIoText[i], faded (col::dim.brighter (0.4f)), scale, { x - 4.0f, 181.0f, 27.0f, 9.0f });
    }

    const float gate = editor.meterGate[k];
    // Green is on or off, red fades with the gate gain. At 0.5 green is dark and red at half
    // strength; at 1 only green is lit.
    ui::drawLed (g, { b + 531.0f, 191.5f, 10.0f, 5.0f }, col::green, gate > 0.98f ? a : 0.0f);
    ui::drawLed (g, { b + 567.0f, 191.5f, 10.0f, 5.0f }, col::red, a * (1.0f - gate));
    const auto small = ui::font (7.0f, true);
    text (g, "OPEN", faded (col::dim.brighter (0.4f)), small, { b + 520.0f, 201.0f, 32.0f, 9.0f });
    text (g, "CLOSED", faded (col::dim.brighter (0.4f)), small, { b + 556.0f, 201.0f, 32.0f, 9.0f });
}
