#pragma once
// The meters of both channels and the key status: gain-reduction and level ladders, gate lights,
// channel letters and roles. Owns what it shows; the editor's refresh hands it new values and it
// repaints only the areas that move. Lies over the panel in canvas units, transparent to the mouse.

#include <juce_gui_basics/juce_gui_basics.h>

class MeterPanel : public juce::Component
{
public:
    /** Left edge of each channel's strip on the canvas, channel A then B. */
    static constexpr int kChannelX[2]{ 196, 884 };

    struct Values
    {
        float grDb[2]{ 0.0f, 0.0f };
        float levelDb[2]{ -100.0f, -100.0f }; // input or output, as the channel's switch says
        float gate[2]{ 1.0f, 1.0f };
        bool showOutput[2]{ true, true };
        bool bypassed[2]{ false, false };
        bool linked = true;
        bool monoInput = false;
        bool keyMode = false;
        bool keyPresent = false;
    };

    MeterPanel();

    /** Takes new values and repaints the meter areas (everything when link or mono changed). */
    void setValues (const Values& v);
    const Values& getValues() const noexcept { return values; }

    void paint (juce::Graphics& g) override;

private:
    void paintChannel (juce::Graphics& g, int channel) const;
    void paintKeyStatus (juce::Graphics& g) const;

    Values values;
};
