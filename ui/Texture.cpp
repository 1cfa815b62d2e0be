/*
 * Scatters one-pixel white lines of at most 1.8% opacity over the given height. Each line takes
 * its opacity first, then its place; swapping the two changes a seed's pattern.
 */
#include "Texture.h"

namespace ui
{
namespace
{
constexpr float kLineAlpha = 0.018f;
}

void paintBrushedTexture (juce::Graphics& g, float width, float height, int seed, int lines)
{
    juce::Random random (seed);
    for (int i = 0; i < lines; ++i)
    {
        const float a = random.nextFloat() * kLineAlpha;
        const int y = static_cast<int> (random.nextFloat() * height);
        g.setColour (juce::Colours::white.withAlpha (a));
        g.fillRect (juce::Rectangle<float> (0.0f, static_cast<float> (y), width, 1.0f));
    }
}
} // namespace ui
