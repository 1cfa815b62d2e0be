#pragma once
// Records where a paint puts its text: every glyph's ink box in device pixels and the height
// of its font on screen, grouped into the labels they belong to. The pixels are rendered too,
// so the same paint can be saved and probed.

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport
{
struct PaintedLabel
{
    juce::String text;            // the glyphs' characters as far as the typeface maps them back
    juce::Rectangle<float> ink;   // union of the glyphs' ink, device pixels
    float height = 0.0f;          // font height on screen, pixels
};

class TextRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextRecorder (const juce::Image& target) : juce::LowLevelGraphicsSoftwareRenderer (target) {}

    // Any call between two glyphs ends a label: a label is one run of glyphs drawn in a row.
    void setOrigin (juce::Point<int> o) override { endLabel(); LowLevelGraphicsSoftwareRenderer::setOrigin (o); }
    void addTransform (const juce::AffineTransform& t) override { endLabel(); LowLevelGraphicsSoftwareRenderer::addTransform (t); }
    void saveState() override { endLabel(); LowLevelGraphicsSoftwareRenderer::saveState(); }
    void restoreState() override { endLabel(); LowLevelGraphicsSoftwareRenderer::restoreState(); }
    void setFill (const juce::FillType& f) override { endLabel(); LowLevelGraphicsSoftwareRenderer::setFill (f); }
    // A translucent component paints into a layer of its own whose origin is the layer's corner.
    void beginTransparencyLayer (float opacity) override
    {
        endLabel();
        const auto corner = stack->clip != nullptr ? stack->clip->getClipBounds().getPosition() : juce::Point<int>();
        layers.push_back (layerOffset() + corner.toFloat());
        LowLevelGraphicsSoftwareRenderer::beginTransparencyLayer (opacity);
    }
    void endTransparencyLayer() override
    {
        endLabel();
        layers.pop_back();
        LowLevelGraphicsSoftwareRenderer::endTransparencyLayer();
    }
    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        endLabel();
        auto onDevice = p;
        onDevice.applyTransform (stack->transform.getTransformWith (t).translated (layerOffset()));
        const auto box = onDevice.getBounds();
        if (juce::jmax (box.getWidth(), box.getHeight()) <= kTickSize)
            ticks.push_back (onDevice);
        LowLevelGraphicsSoftwareRenderer::fillPath (p, t);
    }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const auto& f = getFont();
        juce::Path outline;
        f.getTypefacePtr()->getOutlineForGlyph (glyph, outline);
        const auto toDevice = stack->transform.getTransformWith (
            juce::AffineTransform::scale (f.getHeight() * f.getHorizontalScale(), f.getHeight()).followedBy (t));
        const auto ink = outline.getBoundsTransformed (toDevice) + layerOffset();
        const float height = f.getHeight() * std::abs (stack->transform.getTransformWith (t).mat11);

        if (! open)
        {
            current = { {}, ink, height };
            open = true;
        }
        current.ink = current.ink.getUnion (ink);
        current.text << glyphText (f, glyph);
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    std::vector<PaintedLabel> labels()
    {
        endLabel();
        return done;
    }

    /** The small shapes drawn: scale ticks, dividers, dots. */
    const std::vector<juce::Path>& smallShapes() const { return ticks; }

    static constexpr float kTickSize = 6.0f; // pixels; larger shapes are bodies, panels and lights

private:
    juce::Point<float> layerOffset() const { return layers.empty() ? juce::Point<float>() : layers.back(); }

    void endLabel()
    {
        if (open && ! current.ink.isEmpty())
            done.push_back (current);
        open = false;
    }

    // The character a glyph came from, looked up among the characters the windows use.
    juce::String glyphText (const juce::Font& f, int glyph)
    {
        auto& table = characters[f.getTypefaceName() + "/" + f.getTypefaceStyle()];
        if (table.empty())
        {
            juce::String candidates;
            for (juce::juce_wchar c = 0x21; c < 0x7f; ++c)
                candidates += juce::String::charToString (c);
            candidates += juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e\xe2\x96\xbe\xe2\x86\x90\xe2\x80\xa6\xc2\xb7"));
            for (auto c : candidates)
            {
                juce::Array<int> glyphs;
                juce::Array<float> offsets;
                f.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);
                if (glyphs.size() == 1)
                    table.emplace (glyphs[0], c);
            }
        }
        const auto found = table.find (glyph);
        return found != table.end() ? juce::String::charToString (found->second) : juce::String ("?");
    }

    PaintedLabel current;
    bool open = false;
    std::vector<PaintedLabel> done;
    std::vector<juce::Point<float>> layers;
    std::vector<juce::Path> ticks;
    std::map<juce::String, std::map<int, juce::juce_wchar>> characters;
};
struct PaintedText
{
    std::vector<PaintedLabel> labels;
    std::vector<juce::Path> ticks;
};

/** Paints a component (and its children) as it appears at a scale, recording its text. */
inline PaintedText paintedText (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt (static_cast<float> (c.getWidth()) * scale),
                       juce::roundToInt (static_cast<float> (c.getHeight()) * scale), true);
    TextRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        g.addTransform (juce::AffineTransform::scale (scale));
        c.paintEntireComponent (g, false);
    }
    return { recorder.labels(), recorder.smallShapes() };
}

/** True when some part of the shape lies inside the box (sampled at a quarter pixel). */
inline bool shapeTouches (const juce::Path& shape, juce::Rectangle<float> box)
{
    const auto area = shape.getBounds().getIntersection (box);
    for (float y = area.getY(); y <= area.getBottom(); y += 0.25f)
        for (float x = area.getX(); x <= area.getRight(); x += 0.25f)
            if (shape.contains (x, y))
                return true;
    return false;
}

/** What keeps text from being read: labels lower than minHeight pixels, cut with an ellipsis,
    closer to another label than a space (2 px at the smallest size, so that neighbours never
    read as one word) or touching a tick. Empty when every label can be read. */
inline std::vector<std::string> legibilityFaults (const PaintedText& painted, float minHeight)
{
    constexpr float kLabelGap = 2.0f, kTickGap = 1.0f;
    const auto& labels = painted.labels;
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    std::vector<std::string> faults;
    const auto fault = [&faults] (const juce::String& text) { faults.push_back (text.toStdString()); };
    for (const auto& l : labels)
    {
        const auto name = l.text.quoted();
        if (l.text.contains (ellipsis) || l.text.endsWith ("..."))
            fault (name + " is cut short");
        if (l.height < minHeight - 0.01f)
            fault (name + " is " + juce::String (l.height) + " px high");
        for (const auto& tick : painted.ticks)
            if (shapeTouches (tick, l.ink.expanded (kTickGap)))
                fault (name + " touches a tick at " + tick.getBounds().toString());
    }
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            if (labels[i].ink.expanded (kLabelGap / 2.0f).intersects (labels[j].ink.expanded (kLabelGap / 2.0f)))
                fault (labels[i].text.quoted() + " touches " + labels[j].text.quoted() + " at "
                       + labels[i].ink.getIntersection (labels[j].ink.expanded (kLabelGap)).toString());
    return faults;
}
} // namespace testsupport
