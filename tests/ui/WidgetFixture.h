/*
 * Lets tests run a component without a window. paintToImage renders it into an image of its own
 * size, which savePng writes out for a person to look at and brightestIn and near help to compare
 * with expected colours. mouseAt builds events that a test passes directly to the component's
 * mouse handlers, so the system's mouse input plays no part. A component needs its bounds before
 * it is painted, because they set the image size.
 */
#pragma once
// Headless widget testing: paint into an image, probe pixels, send synthetic mouse events.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
inline juce::Image paintToImage (juce::Component& c, juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (background);
    // With false the component's own alpha still applies, so a translucent one blends with the
    // background.
    c.paintEntireComponent (g, false);
    return image;
}

inline void savePng (const juce::Image& image, const juce::String& name)
{
    const auto file = juce::File (QF_TEST_ARTEFACTS).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    // A FileOutputStream on an existing file starts at its end, so without the delete a second run
    // would append its picture to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

// The position is relative to c, which is both the event's target and its originator. downPos
// defaults to the origin, not to pos, so a drag test has to pass where the press began. Press time
// and event time are the same, so the event reports no holding time.
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> pos, juce::ModifierKeys mods = {},
                                 juce::Point<float> downPos = {}, bool dragged = false, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, downPos, now,
                             clicks, dragged);
}

inline const juce::ModifierKeys kLeft{ juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys kRight{ juce::ModifierKeys::rightButtonModifier };
inline const juce::ModifierKeys kCtrlLeft{ juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier };
inline const juce::ModifierKeys kShiftLeft{ juce::ModifierKeys::leftButtonModifier
                                            | juce::ModifierKeys::shiftModifier };

/** The brightest pixel inside a box of the image (a probe for text and thin strokes). */
inline juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> box)
{
    // Black is the floor: an empty box, or one with nothing brighter, returns black. On equal
    // brightness the first pixel in row order is kept.
    juce::Colour best = juce::Colours::black;
    for (int y = box.getY(); y < box.getBottom(); ++y)
        for (int x = box.getX(); x < box.getRight(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > best.getBrightness())
                best = image.getPixelAt (x, y);
    return best;
}

/** True when the two colours are equal within tol per channel (antialiasing, blending). */
inline bool near (juce::Colour a, juce::Colour b, int tol = 2)
{
    // The channels are promoted to int before subtracting, so the difference may be negative. With
    // tol 2, 100 matches 102 but not 103. Alpha is not compared.
    return std::abs (a.getRed() - b.getRed()) <= tol && std::abs (a.getGreen() - b.getGreen()) <= tol
        && std::abs (a.getBlue() - b.getBlue()) <= tol;
}
} // namespace testsupport
