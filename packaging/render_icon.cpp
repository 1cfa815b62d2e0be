// Renders the program's icon from the maker's logo and the product's wordmark colours, so that
// the desktop entry shows what the window shows. Run by the build:
//   qf-render-icon OUTPUT.png SIZE
#include "ui/Font.h"
#include "ui/Logo.h"
#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const juce::ScopedJuceInitialiser_GUI juce;
    const int size = juce::jlimit (16, 1024, juce::String (argv[2]).getIntValue());
    const auto s = static_cast<float> (size);

    juce::Image icon (juce::Image::ARGB, size, size, true);
    {
        juce::Graphics g (icon);
        const juce::Colour panelTop{ 0xff1e2023 }, panelBottom{ 0xff131416 };
        g.setGradientFill (juce::ColourGradient (panelTop, 0.0f, 0.0f, panelBottom, 0.0f, s, false));
        g.fillRoundedRectangle (0.0f, 0.0f, s, s, s * 0.18f);

        juce::Path logo (ui::logoOutline());
        const float w = s * 0.7f, h = w * ui::kLogoHeight / ui::kLogoWidth;
        logo.applyTransform (juce::AffineTransform::scale (w / ui::kLogoWidth).translated ((s - w) / 2.0f, s * 0.22f));
        g.setColour (ui::pal::lav);
        g.fillPath (logo);

        ui::drawLabel (g, "8526", ui::pal::text, ui::font (s * 0.26f, false), { 0.0f, s * 0.3f + h, s, s * 0.34f });
    }
    juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    out.deleteFile();
    juce::FileOutputStream stream (out);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (icon, stream) ? 0 : 1;
}
