// Renders the README's pictures of what QF.8526's controls do, from the dynamics engine itself:
// the static curves at the ratio knob's marks (hard and soft knee), gain reduction on a tone burst
// for a few attack and release settings, and the gate opening and closing.
//   qf8526-pictures FOLDER     (scripts/pictures writes them into docs/)
#include "EngineRuns.h"
#include "Plot.h"

#include "compressor/dsp/Ratio.h"
#include "compressor/processor/ValueText.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
using namespace pictures;

constexpr int kCurveStepDb = 1;

// Dividing by count rather than count - 1 keeps the last hue below 0.80, clear of the first at
// 0.05 on the colour wheel. Four lines get the hues 0.05, 0.2375, 0.425 and 0.6125.
juce::Colour shade (size_t i, size_t count)
{
    return juce::Colour::fromHSV (0.05f + 0.75f * static_cast<float> (i) / static_cast<float> (count), 0.5f, 0.95f,
                                  1.0f);
}

// Fields not set here keep the defaults of ChannelParams; callers change the detector mode or the
// gate on the returned copy.
a8526::ChannelParams strip (double ratio, bool softKnee, float thresholdDbu, float attackMs, float releaseMs)
{
    a8526::ChannelParams p;
    p.thresholdDbu = thresholdDbu;
    p.ratioPos = a8526::markPosition (ratio);
    p.softKnee = softKnee;
    p.attackMs = attackMs;
    p.releaseMs = releaseMs;
    return p;
}

juce::Image staticCurves()
{
    constexpr int kWidth = 1200, kHeight = 560;
    auto image = canvas (kWidth, kHeight);
    juce::Graphics g (image);
    const Axis in{ "Input level (dBu, tone peak; 0 dBFS = +18 dBu)", -40.0f, 20.0f, 10.0f };
    const Axis out{ "Output level (dBu)", -40.0f, 20.0f, 10.0f };
    // The hard knee fills the left half of the image and the soft knee the right, on identical
    // axes so that the two can be compared directly.
    for (const bool soft : { false, true })
    {
        std::vector<Line> lines;
        for (size_t i = 0; i < a8526::kRatioMarks.size(); ++i)
        {
            const double ratio = a8526::kRatioMarks[i];
            // Threshold, attack and release are the same for each curve, which leaves ratio and
            // knee as the only differences. The label is formatted from the same knob position
            // that the settings use.
            const auto settings = strip (ratio, soft, 0.0f, 0.1f, 50.0f);
            lines.push_back ({ pid::fmtRatio (static_cast<float> (a8526::markPosition (ratio)), 16),
                               staticCurve (settings, in.from, in.to, kCurveStepDb),
                               shade (i, a8526::kRatioMarks.size()) });
        }
        const auto area =
            juce::Rectangle<float> (soft ? kWidth / 2.0f : 0.0f, 0.0f, kWidth / 2.0f, kHeight).reduced (12.0f);
        Plot (area, soft ? "Soft knee, threshold 0 dBu" : "Hard knee, threshold 0 dBu", in, out).draw (g, lines);
    }
    return image;
}

juce::Image attackAndRelease()
{
    // 100 ms of quiet, a 500 ms burst, then 1000 ms in which to see the release. Against the -10
    // dBu threshold the burst is 20 dB over; 4:1 lets 5 dB of that through, so a settled reduction
    // is about 15 dB and fits the axis down to -18 dB. The quiet level lies 10 dB below the
    // threshold.
    const Steps burst{ { { 0, -20.0f }, { 100, 10.0f }, { 600, -20.0f } }, 1600 };
    struct Setting
    {
        const char* name;
        bool rms;
        float attackMs, releaseMs;
    };
    const Setting settings[]{
        { "Peak, attack 0.1 ms, release 50 ms", false, 0.1f, 50.0f },
        { "Peak, attack 10 ms, release 250 ms", false, 10.0f, 250.0f },
        { "Peak, attack 50 ms, release 1 s", false, 50.0f, 1000.0f },
        { "RMS (its timing follows the programme)", true, 10.0f, 250.0f },
    };
    std::vector<Line> lines;
    for (size_t i = 0; i < std::size (settings); ++i)
    {
        // Each pass starts from fresh parameters, so the RMS choice of one line cannot carry over
        // to another.
        auto p = strip (4.0, false, -10.0f, settings[i].attackMs, settings[i].releaseMs);
        p.rmsMode = settings[i].rms;
        lines.push_back ({ settings[i].name, reductionOverTime (p, burst), shade (i, std::size (settings)) });
    }
    auto image = canvas (1000, 520);
    juce::Graphics g (image);
    Plot (image.getBounds().toFloat().reduced (12.0f),
          "Gain reduction on a tone burst: threshold -10 dBu, 4:1, hard knee", { "Time (ms)", 0.0f, 1600.0f, 200.0f },
          { "Gain reduction (dB)", -18.0f, 0.0f, 3.0f })
        .draw (g, lines, { { "tone at +10 dBu (else -20 dBu)", 100.0f, 600.0f } }, juce::Justification::bottomRight);
    return image;
}

// The two tone levels lie well to either side of the gate threshold of -30 dBu, 30 dB above and 20
// dB below it. The first quiet stretch lasts 1200 ms and the last one 800 ms.
juce::Image gate()
{
    // Open on a loud tone, closing when it falls to -50 dBu, opening when it returns.
    const Steps tone{ { { 0, 0.0f }, { 300, -50.0f }, { 1500, 0.0f }, { 1800, -50.0f } }, 2600 };
    std::vector<Line> lines;
    // Factors of ten apart, so that the three lines separate clearly on one time axis.
    const float rates[]{ 20.0f, 200.0f, 2000.0f };
    for (size_t i = 0; i < std::size (rates); ++i)
    {
        auto p = strip (1.0, true, 0.0f, 10.0f, 250.0f);
        p.gateOn = true;
        p.gateThresholdDbu = -30.0f;
        p.gateRateMs = rates[i];
        lines.push_back (
            { "Gate rate " + pid::fmtMs (rates[i], 16), gainOverTime (p, tone), shade (i, std::size (rates)) });
    }
    auto image = canvas (1000, 520);
    juce::Graphics g (image);
    // The plot clips at its axes, so any gain below -80 dB leaves the chart at the bottom edge.
    Plot (image.getBounds().toFloat().reduced (12.0f),
          "The gate closing and opening: gate threshold -30 dBu, a tone at 0 or -50 dBu, ratio 1:1",
          { "Time (ms)", 0.0f, 2600.0f, 200.0f }, { "Output against input (dB)", -80.0f, 10.0f, 10.0f })
        .draw (g, lines, { { "tone at 0 dBu", 0.0f, 300.0f }, { "tone at 0 dBu", 1500.0f, 1800.0f } },
               juce::Justification::bottomRight);
    return image;
}
} // namespace

// Returns 2 for wrong usage and 1 when the folder or a picture cannot be written. The first
// failure ends the run, and pictures finished before it stay in the folder.
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " FOLDER\n";
        return 2;
    }
    // Keeps JUCE initialised until main returns, so it has to be created before the first picture
    // is rendered and outlive the last.
    const juce::ScopedJuceInitialiser_GUI framework;
    // A relative FOLDER is resolved against the working directory; an absolute one is used as it
    // is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    // Succeeds as well when the folder already exists, so the tool can be run repeatedly on the
    // same one.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }
    juce::PNGImageFormat png;
    using Render = juce::Image (*)();
    for (const auto& [name, render] : { std::pair<const char*, Render> ("qf8526-static-curves.png", staticCurves),
                                        std::pair<const char*, Render> ("qf8526-attack-release.png", attackAndRelease),
                                        std::pair<const char*, Render> ("qf8526-gate.png", gate) })
    {
        const auto file = folder.getChildFile (name);
        // juce::FileOutputStream appends to an existing file, so without this a second run would
        // put the new PNG after the old one's bytes.
        file.deleteFile();
        juce::FileOutputStream out (file);
        // The check comes first, so a picture is rendered only once its file is open.
        if (! out.openedOk() || ! png.writeImageToStream (render(), out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
