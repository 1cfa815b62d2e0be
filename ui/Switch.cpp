/*
 * Draws two words above a small push switch and keeps context clicks away from juce::Button. The
 * on/off state lives in that base class, which flips it on an ordinary click; paintButton only
 * reads it. A context click runs its callback on the press, and both its press and its release
 * stop here.
 */
#include "Switch.h"

#include "Font.h"
#include "Palette.h"

namespace ui
{
namespace
{
constexpr float kWordGap = 9.0f, kDividerOffset = 4.0f, kRowHeight = 12.0f;
constexpr float kBodyWidth = 28.0f, kBodyHeight = 16.0f, kCorner = 2.5f;
const juce::Colour kShadow = juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x99));
const juce::Colour kBodyHover{ 0xff3e4044 }, kBodyTop{ 0xff35373a }, kBodyBottom{ 0xff141516 };
const juce::Colour kRim = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x14));
const juce::Colour kLampOff{ 0xff2c2838 };

float textWidth (const juce::Font& f, const juce::String& text)
{
    // The range 0, -1 covers all glyphs, and true counts white space in the width.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (f, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

// The base is initialised before the members, so the button's name is built while both strings
// still hold their text; the moves come after.
Switch::Switch (juce::String off, juce::String on)
    : juce::Button (off + "/" + on), offText (std::move (off)), onText (std::move (on))
{
    setClickingTogglesState (true);
}

bool Switch::isContextClick (const juce::MouseEvent& e) { return e.mods.isCtrlDown() || e.mods.isRightButtonDown(); }

void Switch::mouseDown (const juce::MouseEvent& e)
{
    if (isContextClick (e))
    {
        if (onContextClick)
            onContextClick();
        return;
    }
    juce::Button::mouseDown (e);
}

void Switch::mouseUp (const juce::MouseEvent& e)
{
    // The base saw no press for this click, so it gets no release either.
    if (isContextClick (e))
        return;
    juce::Button::mouseUp (e);
}

void Switch::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const float w = static_cast<float> (getWidth());
    const bool on = getToggleState();

    const juce::Font f = font (8.5f, true);
    g.setFont (f);
    const float wa = textWidth (f, offText), wb = textWidth (f, onText);
    // Centres both words and the gap as one block: widths 20 and 12 in a 60 pixel switch give 41
    // in all and a start at 9.5.
    const float x0 = w / 2.0f - (wa + wb + kWordGap) / 2.0f;

    g.setColour (on ? pal::dim : pal::text);
    // Two spare pixels keep a small difference in measured width from shortening the word to an
    // ellipsis.
    g.drawText (offText, juce::Rectangle<float> (x0, 0.0f, wa + 2.0f, kRowHeight), juce::Justification::centredLeft,
                true);
    g.setColour (pal::dim);
    g.fillRect (juce::Rectangle<float> (x0 + wa + kDividerOffset, 3.0f, 1.0f, 7.0f));
    g.setColour (on ? pal::text : pal::dim);
    g.drawText (onText, juce::Rectangle<float> (x0 + wa + kWordGap, 0.0f, wb + 2.0f, kRowHeight),
                juce::Justification::centredLeft, true);

    // On sits 1.5 pixels lower than off, and a held button one more. The lowest shadow edge is
    // then at 38, so a lower component cuts it off.
    const float yc = (on ? 27.5f : 26.0f) + (down ? 1.0f : 0.0f);
    const juce::Rectangle<float> body (w / 2.0f - kBodyWidth / 2.0f, yc - 8.0f, kBodyWidth, kBodyHeight);

    g.setColour (kShadow);
    // One pixel larger than the body on each side. The smaller drop when on makes the switch look
    // pushed in.
    g.fillRoundedRectangle (body.getX() - 1.0f, body.getY() - 1.0f + (on ? 0.5f : 2.0f), 30.0f, 18.0f, kCorner);
    g.setGradientFill (juce::ColourGradient (highlighted ? kBodyHover : kBodyTop, body.getX(), body.getY(), kBodyBottom,
                                             body.getX(), body.getY() + kBodyHeight, false));
    g.fillRoundedRectangle (body, kCorner);
    g.setColour (kRim);
    g.drawRoundedRectangle (body.getX() + 0.5f, body.getY() + 0.5f, 27.0f, 15.0f, kCorner, 1.0f);

    const juce::Point<float> lamp (w / 2.0f - 3.0f, yc - 1.5f);
    if (on)
    {
        g.setColour (pal::lav.withAlpha (static_cast<juce::uint8> (0x40)));
        g.fillRoundedRectangle (lamp.x - 3.0f, lamp.y - 3.0f, 12.0f, 9.0f, 3.0f);
    }
    g.setColour (on ? pal::lav : kLampOff);
    g.fillRoundedRectangle (lamp.x, lamp.y, 6.0f, 3.0f, 1.0f);
}
} // namespace ui
