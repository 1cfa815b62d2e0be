/*
 * Paints a rotary slider by hand and adds hover and fine dragging to juce::Slider. The mouse
 * handlers record the hover state or pick the drag sensitivity and pass the event on to the base
 * class; paint then combines that state with the slider's current value. Marks and pointer are
 * placed through the same sweepAngle and along, so the pointer meets a mark when the value reaches
 * its position. Painting runs from back to front: caption, scale, shadow, body, grip, cap and
 * pointer.
 */
#include "Knob.h"

#include "Font.h"
#include "Palette.h"

namespace ui
{
namespace
{
// 225 to 495 degrees: the same 270 degree sweep that sweepAngle computes, one full turn higher.
// The two must be changed together.
constexpr float kStartAngle = 1.25f * juce::MathConstants<float>::pi;
constexpr float kEndAngle = 2.75f * juce::MathConstants<float>::pi;
constexpr float kCentreDrop = 28.0f;  // caption height above the body
constexpr float kLargeRadius = 20.0f; // above this, the large text and pointer sizes
constexpr int kGripLines = 36;
constexpr float kTickFrom = 2.0f, kTickTo = 5.0f; // scale ticks, outside the body's edge
constexpr float kTextGap = 2.0f;                  // between a tick's end and its text

const juce::Colour kShadow = juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c));
const juce::Colour kBodyTop{ 0xff3b3d41 }, kBodyBottom{ 0xff0e0f10 };
const juce::Colour kGrip = juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x73));
const juce::Colour kCapTop{ 0xff2c2e31 }, kCapBottom{ 0xff09090a };
const juce::Colour kCapRim = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x12));
const juce::Colour kPointer{ 0xfff4f1ea };

/** Sweep angle for a position 0..1: -135 to +135 degrees, clockwise from 12 o'clock. */
float sweepAngle (float proportion)
{
    // 0 gives -0.75 pi, 0.5 gives 0 (straight up) and 1 gives +0.75 pi.
    return proportion * 1.5f * juce::MathConstants<float>::pi - 0.75f * juce::MathConstants<float>::pi;
}

/** Where the glyphs of a text fall, relative to the start of its baseline. */
juce::Rectangle<float> inkBounds (const juce::Font& f, const juce::String& text)
{
    // Measures the glyph outlines instead of the font's ascent and advance widths, so blank space
    // around the characters does not count.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, text, 0.0f, 0.0f);
    juce::Path outline;
    glyphs.createPath (outline);
    return outline.getBounds();
}

juce::Point<float> along (juce::Point<float> centre, float angle, float distance)
{
    // The angle starts at 12 o'clock and y grows downwards, hence sine for x and minus cosine for
    // y.
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * distance;
}
} // namespace

std::vector<ScaleMark> marksFor (const juce::NormalisableRange<float>& range,
                                 std::initializer_list<std::pair<float, const char*>> list)
{
    std::vector<ScaleMark> result;
    // A value outside the range gets its mark at the nearer end of the sweep.
    for (const auto& [value, text] : list)
        result.push_back ({ juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (value)), text });
    return result;
}

Knob::Knob (juce::String labelText, std::vector<ScaleMark> scale, float bodyRadius)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox), label (std::move (labelText)),
      marks (std::move (scale)), radius (bodyRadius)
{
    setRotaryParameters (kStartAngle, kEndAngle, true);
    setMouseDragSensitivity (kDragPixels);
    // The caption already shows the value, so the slider's own popup stays off.
    setPopupDisplayEnabled (false, false, nullptr);
    // JUCE then does not clip to the component's bounds, so anything paint draws beyond them shows
    // over the surroundings.
    setPaintingIsUnclipped (true);
}

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    mouseInside = true;
    juce::Slider::mouseEnter (e);
    repaint();
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    mouseInside = false;
    juce::Slider::mouseExit (e);
    repaint();
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    // Chosen afresh at each press, so a drag without Shift returns to normal speed after a fine
    // one. Fine dragging needs about 5.4 times the travel (1400 against 260 pixels); pressing
    // Shift in mid-drag changes nothing.
    setMouseDragSensitivity (e.mods.isShiftDown() ? kFineDragPixels : kDragPixels);
    juce::Slider::mouseDown (e);
}

void Knob::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth());
    const float r = radius, d = 2.0f * r;
    const bool large = r > kLargeRadius;
    const juce::Point<float> c (w / 2.0f, r + kCentreDrop);

    // The button test keeps the value on show while a drag continues outside the knob.
    const bool hovered = mouseInside || isMouseButtonDown();
    g.setFont (font (large ? 9.5f : 8.5f, true));
    g.setColour (hovered ? pal::lav : pal::text);
    g.drawText (hovered ? getTextFromValue (getValue()) : label, juce::Rectangle<float> (0.0f, 0.0f, w, 13.0f),
                juce::Justification::centred, true);

    const auto markFont = font (kSmallText, false);
    for (const auto& mark : marks)
    {
        const float theta = sweepAngle (mark.pos);
        g.setColour (pal::dim.brighter (0.3f));
        g.drawLine ({ along (c, theta, r + kTickFrom), along (c, theta, r + kTickTo) }, 1.0f);
        if (mark.text.isNotEmpty())
        {
            // The text's ink keeps the same gap to its tick in every direction, however wide it is.
            const auto ink = inkBounds (markFont, mark.text);
            // How far the ink extends from its centre towards the knob, blended by direction. Ink
            // 12 wide and 6 high reaches 3 at the top of the knob and 6 at its side.
            const float reach = std::abs (std::sin (theta)) * ink.getWidth() / 2.0f
                              + std::abs (std::cos (theta)) * ink.getHeight() / 2.0f;
            const auto centre = along (c, theta, r + kTickTo + kTextGap + reach);
            g.setColour (pal::dim.brighter (0.5f));
            juce::GlyphArrangement glyphs;
            glyphs.addLineOfText (markFont, mark.text, centre.x - ink.getCentreX(), centre.y - ink.getCentreY());
            glyphs.draw (g);
        }
    }

    // Uses the slider's own mapping, skew included, so marks made by marksFor agree with the
    // pointer when given the same range.
    const float phi = sweepAngle (static_cast<float> (valueToProportionOfLength (getValue())));
    const juce::Rectangle<float> body (c.x - r, c.y - r, d, d);

    g.setColour (kShadow);
    g.fillEllipse (c.x - r - 1.5f, c.y - r + 1.0f, d + 3.0f, d + 3.0f);
    g.setGradientFill (juce::ColourGradient (kBodyTop, c.x, c.y - r, kBodyBottom, c.x, c.y + r, false));
    g.fillEllipse (body);

    g.setColour (kGrip);
    for (int i = 0; i < kGripLines; ++i)
    {
        // Lines sit 10 degrees apart, and adding phi turns the grip along with the pointer.
        const float alpha = static_cast<float> (i) * juce::MathConstants<float>::twoPi / kGripLines + phi;
        g.drawLine ({ along (c, alpha, 0.8f * r), along (c, alpha, 0.98f * r) }, 1.0f);
    }

    // The cap's radius is 0.78 r, just inside the grip lines that start at 0.8 r. For r = 20 that
    // is 15.6 against 16.
    const float k = 0.22f * r;
    const float capSize = std::max (d - 2.0f * k, 0.0f);
    const juce::Rectangle<float> cap (body.getX() + k, body.getY() + k, capSize, capSize);
    g.setGradientFill (
        juce::ColourGradient (kCapTop, cap.getX(), cap.getY(), kCapBottom, cap.getRight(), cap.getBottom(), false));
    g.fillEllipse (cap);
    g.setColour (kCapRim);
    // A cap smaller than 1 would otherwise give the rim a negative size.
    const float rimSize = std::max (capSize - 1.0f, 0.0f);
    g.drawEllipse (cap.getX() + 0.5f, cap.getY() + 0.5f, rimSize, rimSize, 1.0f);

    juce::Path pointer;
    pointer.startNewSubPath (along (c, phi, 0.3f * r));
    pointer.lineTo (along (c, phi, 0.94f * r));
    g.setColour (isEnabled() ? kPointer : pal::dim);
    g.strokePath (
        pointer,
        juce::PathStrokeType (large ? 2.2f : 1.8f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace ui
