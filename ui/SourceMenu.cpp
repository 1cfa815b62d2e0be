/*
 * Draws and runs the pop-up list that picks a compressor's key signal, either the DAW side chain
 * or a named sender, and sets the key's delay. The mouse handlers turn a position into a row
 * through rowAt(), then scroll, pick or change the delay, and the choice leaves through the
 * onPick, onDelay and onClose callbacks. Sources, scroll offset and hovered row are shared between
 * these handlers and the painting. Painting also fixes where the delay row lies, so hit tests on
 * that row follow the last paint.
 */
#include "SourceMenu.h"

#include "Font.h"
#include "Palette.h"

#include <cmath>

namespace ui
{
namespace
{
constexpr float kPresetsMs[]{ 0, 1, 2, 3, 5, 7, 10, 15, 20, 30, 50, 75, 100, 114, 125, 150, 200, 250 };
// Delays move in tenths, so a margin of half a tenth keeps float error from making a preset count
// as its own neighbour.
constexpr float kStepMargin = 0.05f, kWheelStep = 1.0f, kFineWheelStep = 0.1f;
constexpr int kSidechainTop = 26, kSidechainBottom = 48, kListTop = 52, kRowPitch = 22, kRowHeight = 20;
constexpr int kDelayRightPart = 46;
// Names start at x = 26, so 90 px end at 116, just short of the activity dot at 120.
constexpr float kNameSize = 9.0f, kSmallestNameSize = kSmallText, kSenderNameWidth = 90.0f;
constexpr float kActivityDotX = 120.0f, kSubWidth = 90.0f, kMargin = 12.0f;
constexpr int kFixedHeight = 122; // title, side-chain row, delay row and help around the list
constexpr int kDragThreshold = 3; // pixels a press may move and still be a click
// The cast selects withAlpha's 0..255 overload; the float overload takes 0..1.
const juce::Colour kHover = juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x0f));
const juce::Colour kPanel{ 0xff191a1d };

float roundToTenth (float v) { return std::round (v * 10.0f) / 10.0f; }

juce::String delayText (float ms)
{
    // A decimal is asked for only below 10 ms and only for a fraction: 7.5 gets one, 7 does not.
    const bool tenths = ms < 10.0f && ms != std::floor (ms);
    return juce::String (ms, tenths ? 1 : 0) + " ms";
}
} // namespace

float SourceMenu::stepDelay (float delay, bool up)
{
    float result = delay;
    if (up)
    {
        const float t = delay + kStepMargin;
        for (float preset : kPresetsMs)
            if (preset > t)
            {
                result = preset;
                break;
            }
    }
    else
    {
        const float t = delay - kStepMargin;
        bool found = false;
        // The presets ascend, so the last match is the nearest one below. Zero is left out here
        // and handled after the loop.
        for (float preset : kPresetsMs)
            if (preset >= 1.0f && preset < t)
            {
                result = preset;
                found = true;
            }
        // Below the lowest non-zero preset the step goes to off: from 1, t is 0.95, nothing
        // matches and the result is 0. From 0, t is negative and the delay stays 0.
        if (! found && t > 0.0f)
            result = 0.0f;
    }
    return juce::jlimit (0.0f, kMaxDelayMs, roundToTenth (result));
}

// An empty list still takes one row, for its message. The one-row minimum outranks maxHeight: 10
// senders want 342 px and get 300 if that is the limit, but a limit of 100 still gives 144.
int SourceMenu::heightFor (int numSources, int maxHeight)
{
    const int whole = kRowPitch * std::max (numSources, 1) + kFixedHeight;
    return std::max (std::min (whole, maxHeight), kRowPitch + kFixedHeight);
}

// Relies on a component height such as heightFor() gives. At 300 px, 10 senders need 220 px but
// 178 are left, so the list scrolls by up to 42.
int SourceMenu::listHeight() const noexcept
{
    return std::min (kRowPitch * std::max (sources.size(), 1), getHeight() - kFixedHeight);
}

int SourceMenu::maxListScroll() const noexcept { return std::max (0, kRowPitch * sources.size() - listHeight()); }

void SourceMenu::setSources (const juce::Array<KeySource>& list)
{
    sources = list;
    // An offset kept from a longer list could lie beyond the new one's scroll range.
    listScroll = 0;
    repaint();
}

bool SourceMenu::inList (int y) const noexcept { return y >= kListTop && y < kListTop + listHeight(); }

void SourceMenu::scrollListTo (int pixels)
{
    const int clamped = juce::jlimit (0, maxListScroll(), pixels);
    if (clamped != listScroll)
    {
        listScroll = clamped;
        repaint();
    }
}

// Sender rows return their index, and callers tell them from the fixed rows by index >= 0, so the
// fixed rows' constants must be negative. With the list scrolled by 30, y = 80 gives (80 - 52 +
// 30) / 22 = row 2.
int SourceMenu::rowAt (int, int y) const
{
    if (y >= delayRowY && y < delayRowY + kRowHeight)
        return kDelayRow;
    if (y >= kSidechainTop && y < kSidechainBottom)
        return kSidechainRow;
    if (inList (y) && (y - kListTop + listScroll) / kRowPitch < sources.size())
        return (y - kListTop + listScroll) / kRowPitch;
    return kNoRow;
}

void SourceMenu::mouseMove (const juce::MouseEvent& e)
{
    const int row = rowAt (e.x, e.y);
    if (row != hoverRow)
    {
        hoverRow = row;
        repaint();
    }
}

void SourceMenu::mouseExit (const juce::MouseEvent&)
{
    hoverRow = kOutside;
    repaint();
}

// Stores the value unchecked, so callers pass one already within 0..kMaxDelayMs.
void SourceMenu::setDelay (float newDelay)
{
    delayMs = newDelay;
    if (onDelay)
        onDelay (delayMs);
    repaint();
}

// An empty name stands for the DAW side chain, as it does in currentName. onPick runs before
// onClose.
void SourceMenu::pick (const juce::String& name)
{
    if (onPick)
        onPick (name);
    dismiss();
}

void SourceMenu::dismiss()
{
    // Hiding a focused component can bring focusLost() back here; this test keeps onClose to one
    // call per closing.
    if (! isVisible())
        return;
    setVisible (false);
    if (onClose)
        onClose();
}

bool SourceMenu::keyPressed (const juce::KeyPress& key)
{
    // Other keys are reported as unused, so JUCE can offer them elsewhere.
    if (key != juce::KeyPress::escapeKey)
        return false;
    dismiss();
    return true;
}

void SourceMenu::focusLost (FocusChangeType) { dismiss(); }

void SourceMenu::mouseDown (const juce::MouseEvent&)
{
    dragStartScroll = listScroll;
    dragged = false;
}

void SourceMenu::mouseDrag (const juce::MouseEvent& e)
{
    if (! inList (e.getMouseDownY()) || maxListScroll() == 0)
        return;
    // Once past the threshold the press stays a drag, even if the pointer returns to where it
    // began.
    dragged = dragged || std::abs (e.getDistanceFromDragStartY()) > kDragThreshold;
    // Measured from the offset at the press, not the last event, so clamping at an end adds up no
    // error. Dragging up 10 px from offset 22 gives 32.
    if (dragged)
        scrollListTo (dragStartScroll - e.getDistanceFromDragStartY());
}

void SourceMenu::mouseUp (const juce::MouseEvent& e)
{
    if (dragged)
        return; // the press scrolled the list; it picks nothing
    const int row = rowAt (e.x, e.y);
    // The rightmost 46 px step up, the rest of the row steps down.
    if (row == kDelayRow)
        setDelay (stepDelay (delayMs, e.x >= getWidth() - kDelayRightPart));
    else if (row == kSidechainRow)
        pick ({});
    else if (row >= 0)
        pick (sources[row].name);
}

// JUCE calls this after the second click's mouseUp(), so zero replaces whatever the two clicks
// stepped to.
void SourceMenu::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (rowAt (e.x, e.y) == kDelayRow)
        setDelay (0.0f);
}

void SourceMenu::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (inList (e.y))
    {
        // Only the wheel's direction counts: one whole row per event, however large its delta.
        scrollListTo (listScroll + (wheel.deltaY > 0.0f ? -kRowPitch : kRowPitch));
        return;
    }
    if (rowAt (e.x, e.y) != kDelayRow)
        return;
    const float step = e.mods.isShiftDown() ? kFineWheelStep : kWheelStep;
    const float moved = delayMs + (wheel.deltaY > 0.0f ? step : -step);
    // Rounding keeps repeated 0.1 steps from drifting off the tenths.
    setDelay (juce::jlimit (0.0f, kMaxDelayMs, roundToTenth (moved)));
}

void SourceMenu::drawRow (juce::Graphics& g, float y, const juce::String& name, const juce::String& sub, bool selected,
                          int index, float level)
{
    const float w = static_cast<float> (getWidth());
    if (hoverRow == index)
    {
        g.setColour (kHover);
        g.fillRoundedRectangle (6.0f, y, w - 12.0f, 20.0f, 4.0f);
    }
    g.setColour (selected ? pal::lav : pal::dim.darker (0.3f));
    g.fillEllipse (13.0f, y + 7.0f, 6.0f, 6.0f);

    // A sender's long name gets smaller type, then an ellipsis, before its activity dot.
    const float nameWidth = index >= 0 ? kSenderNameWidth : 100.0f;
    g.setFont (index >= 0 ? fittedFont (name, nameWidth, kNameSize, kSmallestNameSize, true) : font (kNameSize, true));
    g.setColour (selected ? pal::text : pal::text.withAlpha (static_cast<juce::uint8> (0xcc)));
    g.drawText (name, juce::Rectangle<float> (26.0f, y, nameWidth, 20.0f), juce::Justification::centredLeft, true);
    g.setFont (font (kSmallText, false));
    g.setColour (pal::dim.brighter (0.3f));
    g.drawText (sub, juce::Rectangle<float> (w - kMargin - kSubWidth, y, kSubWidth, 20.0f),
                juce::Justification::centredRight, true);

    if (index >= 0)
    {
        const float activity = juce::jlimit (0.0f, 1.0f, level);
        // A silent sender's dot stays faintly visible at 0.15; level 0.5 gives 0.575.
        g.setColour (pal::mint.withAlpha (0.15f + 0.85f * activity));
        g.fillEllipse (kActivityDotX, y + 8.0f, 4.0f, 4.0f);
    }
}

void SourceMenu::paint (juce::Graphics& g)
{
    const float w = static_cast<float> (getWidth()), h = static_cast<float> (getHeight());
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
    g.fillRoundedRectangle (0.0f, 3.0f, w, h, 7.0f);
    g.setColour (kPanel);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 7.0f);
    g.setColour (pal::lav.withAlpha (static_cast<juce::uint8> (0x59)));
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 7.0f, 1.0f);

    g.setFont (font (kSmallText, true));
    g.setColour (pal::dim.brighter (0.4f));
    g.drawText ("KEY SOURCE", juce::Rectangle<float> (12.0f, 8.0f, 150.0f, 12.0f), juce::Justification::centredLeft,
                true);

    drawRow (g, static_cast<float> (kSidechainTop), "DAW SIDECHAIN", "routing in the DAW", currentName.isEmpty(),
             kSidechainRow, 0.0f);
    g.setColour (pal::line);
    g.fillRect (juce::Rectangle<float> (12.0f, 49.0f, w - 24.0f, 1.0f));

    float y = static_cast<float> (kListTop);
    if (sources.isEmpty())
    {
        g.setFont (font (kSmallText, false));
        g.setColour (pal::dim);
        g.drawText ("no QF.SEND found", juce::Rectangle<float> (12.0f, 52.0f, 170.0f, 18.0f),
                    juce::Justification::centredLeft, true);
        // One row below the list's top, matching the row heightFor() reserves for an empty list.
        y = 74.0f;
    }
    else
    {
        const int shown = listHeight();
        {
            const juce::Graphics::ScopedSaveState clip (g);
            // Rows cut by scrolling would otherwise paint over the side-chain and delay rows; the
            // saved state lifts the clip after the loop.
            g.reduceClipRegion (0, kListTop, getWidth(), shown);
            for (int i = 0; i < sources.size(); ++i)
                drawRow (g, y + static_cast<float> (kRowPitch * i - listScroll), sources[i].name, "QF.SEND",
                         sources[i].name == currentName, i, sources[i].level);
        }
        if (const int range = maxListScroll(); range > 0)
        {
            // Where the visible rows sit in the whole list.
            const float track = static_cast<float> (shown);
            // The thumb is to the track as the visible part is to the whole list: 178 px of 220
            // give 144, never under 12. The range test above also keeps the division for its
            // position from dividing by zero.
            const float thumb = std::max (12.0f, track * track / static_cast<float> (shown + range));
            const float top = static_cast<float> (kListTop)
                + (track - thumb) * static_cast<float> (listScroll) / static_cast<float> (range);
            g.setColour (pal::lav.withAlpha (static_cast<juce::uint8> (0x59)));
            g.fillRoundedRectangle (w - 6.0f, top, 2.0f, thumb, 1.0f);
        }
        y += static_cast<float> (shown);
    }
    g.setColour (pal::line);
    g.fillRect (juce::Rectangle<float> (12.0f, y + 1.0f, w - 24.0f, 1.0f));

    // rowAt() reads this to find the delay row, which moves with the list's height.
    delayRowY = static_cast<int> (y) + 4;
    const float rowY = static_cast<float> (delayRowY);
    if (hoverRow == kDelayRow)
    {
        g.setColour (kHover);
        g.fillRoundedRectangle (6.0f, rowY, w - 12.0f, 20.0f, 4.0f);
    }
    g.setFont (font (kSmallText, true));
    g.setColour (pal::text.withAlpha (static_cast<juce::uint8> (0xcc)));
    g.drawText ("KEY DELAY", juce::Rectangle<float> (14.0f, rowY, 90.0f, 20.0f), juce::Justification::centredLeft,
                true);
    g.setColour (delayMs > 0.0f ? pal::lav : pal::dim.brighter (0.4f));
    // CharPointer_UTF8 is needed because a plain char literal is taken as ASCII.
    g.drawText (juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xb9  ")) + delayText (delayMs)
                    + juce::String (juce::CharPointer_UTF8 ("  \xe2\x80\xba")),
                juce::Rectangle<float> (96.0f, rowY, w - kMargin - 96.0f, 20.0f), juce::Justification::centredRight,
                true);

    g.setFont (font (kSmallText, false));
    g.setColour (pal::dim.brighter (0.2f));
    // Above about 200 kHz the key bus holds less than the longest delay: say what is honoured.
    const juce::String help = delayMs > heldDelayMs
        ? "At this sample rate the key bus holds\nKEY DELAY to " + delayText (std::floor (heldDelayMs * 10.0f) / 10.0f)
            + ": the key leads\nthe programme by that much, no more."
        : "QF.SEND first on the source track (kick ...).\nLatency plug-ins before QF.8526 on this "
          "track:\nKEY DELAY = their latency.";
    // The scale of 1.0 forbids squeezing the text sideways. With one row the box ends at 136 of
    // the 144 px height.
    g.drawFittedText (help, juce::Rectangle<int> (12, delayRowY + 24, getWidth() - 24, 34),
                      juce::Justification::centredLeft, 3, 1.0f);
}
} // namespace ui
