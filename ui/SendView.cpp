/*
 * Paints the whole send window in one pass and keeps its one child, the name field, readable at
 * every length it accepts. A name arrives through showName or by typing, and both ways end in
 * fitName, which picks the type size. The level and the listener count are plain fields read at
 * paint time, so a new value shows only after a repaint.
 */
#include "SendView.h"

#include "Font.h"
#include "Led.h"
#include "Logo.h"
#include "Palette.h"
#include "Texture.h"

namespace ui
{
namespace
{
constexpr int kTextureSeed = 7, kTextureLines = 60;
const juce::Colour kTop{ 0xff1e2023 }, kBottom{ 0xff131416 };
// Paired by index with the thresholds in paint: the two warm colours belong to -3 and 0 dB.
const juce::Colour kMeterColours[8]{ pal::mint,
                                     pal::mint,
                                     pal::mint,
                                     pal::mint,
                                     pal::mint,
                                     pal::mint,
                                     juce::Colour (0xffffe7a0),
                                     juce::Colour (0xffffb8a0) };

void label (juce::Graphics& g, const juce::String& s, juce::Font f, juce::Colour c, juce::Rectangle<float> box)
{
    drawLabel (g, s, c, f, box, juce::Justification::centredLeft);
}
} // namespace

SendView::SendView()
{
    nameField.setFont (font (kNameFontSize, true));
    nameField.setJustification (juce::Justification::centredLeft);
    nameField.setColour (juce::TextEditor::backgroundColourId, pal::field);
    nameField.setColour (juce::TextEditor::outlineColourId, pal::line);
    nameField.setColour (juce::TextEditor::focusedOutlineColourId,
                         pal::lav.withAlpha (static_cast<juce::uint8> (0x99)));
    nameField.setColour (juce::TextEditor::textColourId, pal::text);
    nameField.setIndents (8, 4);
    // The true hands the filter to the field, which deletes it.
    nameField.setInputFilter (new juce::TextEditor::LengthAndCharacterRestriction (kMaxNameChars, {}), true);
    nameField.setBounds (150, 40, 140, 28);
    nameField.addListener (this);
    addAndMakeVisible (nameField);
}

void SendView::showName (const juce::String& name)
{
    // With false the field sends no change message, so the listener does not run and fitName has
    // to be called here.
    nameField.setText (name, false);
    fitName();
}

void SendView::fitName()
{
    // The room between the indents, less a caret's width.
    const auto room = static_cast<float> (nameField.getWidth() - 2 * nameField.getLeftIndent() - 4);
    // With the constructor's bounds and indents the room is 140 - 16 - 4 = 120 pixels.
    const auto fitted = fittedFont (nameField.getText(), room, kNameFontSize, kSmallestNameFontSize, true);
    // Most keystrokes leave the size as it was, and then the text is not laid out again. setFont
    // reaches only text inserted later, so the text already there needs applyFontToAllText as
    // well.
    if (fitted.getHeight() != nameField.getFont().getHeight())
    {
        nameField.setFont (fitted);
        nameField.applyFontToAllText (fitted);
    }
}

void SendView::paint (juce::Graphics& g)
{
    // Lower bounds in dB, one per lamp. A level of -20 lights the first three (-48, -36, -24); the
    // initial -100 lights none.
    static constexpr float steps[8]{ -48, -36, -24, -18, -12, -6, -3, 0 };
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());

    g.setGradientFill (juce::ColourGradient (kTop, 0.0f, 0.0f, kBottom, 0.0f, h, false));
    g.fillAll();
    paintBrushedTexture (g, w, h, kTextureSeed, kTextureLines);

    auto wordmarkFont = font (24.0f, false);
    wordmarkFont.setExtraKerningFactor (0.02f);
    drawWordmark (g, ".SEND", wordmarkFont, 18.0f, 62.0f, pal::text);
    g.setColour (pal::lav);
    g.fillRect (juce::Rectangle<float> (19.0f, 76.0f, 18.0f, 2.0f));

    label (g, "KEY SENDER FOR QF.8526", font (7.0f, true), pal::dim.brighter (0.3f), { 18.0f, 84.0f, 130.0f, 10.0f });
    label (g, "NAME", font (7.0f, true), pal::dim.brighter (0.3f), { 150.0f, 28.0f, 80.0f, 10.0f });

    for (int i = 0; i < 8; ++i)
    {
        const float x = 150.0f + 17.5f * static_cast<float> (i);
        const juce::Rectangle<float> body (x, 80.0f, 13.0f, 6.0f);
        g.setColour (unlitShade (kMeterColours[i]));
        g.fillRoundedRectangle (body, 1.5f);
        if (levelDb >= steps[i])
        {
            // The glow goes under the lit body and reaches 3 pixels past it on each side. It ends
            // at x + 16, short of the next lamp at x + 17.5.
            g.setColour (kMeterColours[i].withAlpha (static_cast<juce::uint8> (0x38)));
            g.fillRoundedRectangle (x - 3.0f, 77.0f, 19.0f, 12.0f, 4.0f);
            g.setColour (kMeterColours[i]);
            g.fillRoundedRectangle (body, 1.5f);
        }
    }
    label (g, "SIGNAL", font (7.0f, false), pal::dim.brighter (0.4f), { 150.0f, 90.0f, 80.0f, 10.0f });

    g.setFont (font (8.0f, true));
    if (listeners > 0)
    {
        g.setColour (pal::mint);
        // The symbols are not ASCII, so their UTF-8 bytes go through CharPointer_UTF8;
        // juce::String's plain char constructor expects ASCII.
        g.drawFittedText (juce::String (juce::CharPointer_UTF8 ("\xe2\x86\x92  ")) + juce::String (listeners)
                              + juce::String (juce::CharPointer_UTF8 (" \xc3\x97 QF.8526")),
                          juce::Rectangle<int> (300, 40, 70, 28), juce::Justification::centred, 2);
    }
    else
    {
        g.setColour (pal::dim.brighter (0.3f));
        g.drawFittedText ("NOT USED YET", juce::Rectangle<int> (300, 40, 70, 28), juce::Justification::centred, 2);
    }

    label (g, "AUDIO PASSES THROUGH UNCHANGED", font (7.0f, false), pal::dim, { 18.0f, h - 18.0f, w - 36.0f, 10.0f });
}
} // namespace ui
