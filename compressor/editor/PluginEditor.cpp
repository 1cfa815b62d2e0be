/*
 * Builds the compressor window and fits it to whatever size it gets. The constructor places the
 * controls once, in fixed canvas units on one panel; resized() then only scales and shifts that
 * panel, so the layout numbers hold at any zoom. Both channel strips come from the same tables,
 * with parameter ids formed from a stem and the channel index, and attachments tie the controls to
 * the processor's parameters. A zoom made by the user is stored in the processor and sets the size
 * of the next window.
 */
#include "PluginEditor.h"

#include "Colours.h"
#include "compressor/processor/Parameters.h"

#include <algorithm>
#include <limits>

namespace
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

constexpr float kLargeKnob = 21.0f, kSmallKnob = 16.0f;

struct KnobSpec
{
    const char* label;
    const char* stem;
    float radius;
    std::initializer_list<std::pair<float, const char*>> marks; // empty: fixed positions (ratio, gate)
};

// buildChannel() pairs these entries with its row of knob pointers by index, so both must keep the
// same order.
const KnobSpec kRowKnobs[]{
    { "THRESHOLD",
      "thr",
      kLargeKnob,
      { { -40.0f, "-40" },
        { -30.0f, "" },
        { -20.0f, "-20" },
        { -10.0f, "" },
        { 0.0f, "0" },
        { 10.0f, "" },
        { 20.0f, "+20" } } },
    { "RATIO", "ratio", kLargeKnob, {} },
    { "ATTACK",
      "atk",
      kLargeKnob,
      { { 0.1f, ".1" }, { 1.0f, "1" }, { 10.0f, "10" }, { 50.0f, "" }, { 200.0f, "200" } } },
    { "RELEASE",
      "rel",
      kLargeKnob,
      { { 50.0f, ".05" }, { 100.0f, "" }, { 300.0f, ".3" }, { 1000.0f, "1" }, { 3000.0f, "3" } } },
    { "OUTPUT",
      "out",
      kLargeKnob,
      { { -20.0f, "-20" }, { -10.0f, "-10" }, { 0.0f, "0" }, { 10.0f, "+10" }, { 20.0f, "+20" } } },
};
const KnobSpec kGateKnobs[]{
    { "THRESHOLD", "gthr", kSmallKnob, {} },
    { "RATE", "grate", kSmallKnob, { { 20.0f, ".02" }, { 100.0f, ".1" }, { 500.0f, ".5" }, { 2000.0f, "2" } } },
};

struct SwitchSpec
{
    const char* offText;
    const char* onText;
    const char* stem;
    int column, row;
};
// Matched by index with the switch pointers in buildChannel(). Column and row are grid cells of 76
// by 56 canvas units there.
const SwitchSpec kSwitches[]{
    { "PEAK", "RMS", "rms", 0, 0 },    { "HARD", "SOFT", "soft", 1, 0 },     { "INPUT", "OUTPUT", "mout", 0, 1 },
    { "COMP", "BYPASS", "byp", 1, 1 }, { "+4 dBu", "-10 dBV", "m10", 0, 2 },
};

// Spaces the nine labels evenly over the knob's travel, as ratioSlope() does with kRatioMarks: "4"
// has index 4 and so sits at 0.5. A change to one table needs the same change in the other.
std::vector<ui::ScaleMark> ratioMarks()
{
    const char* texts[]{ "1", "1.5", "2", "3", "4", "6", "10", "20", "\xe2\x88\x9e" };
    std::vector<ui::ScaleMark> marks;
    for (int i = 0; i <= 8; ++i)
        marks.push_back ({ static_cast<float> (i) / 8.0f, juce::String (juce::CharPointer_UTF8 (texts[i])) });
    return marks;
}

std::vector<ui::ScaleMark> gateThresholdMarks()
{
    std::vector<ui::ScaleMark> marks{ { 0.0f, "OFF" } };
    // Position 0 is OFF, and the scale proper runs from 0.04 at -70 to 1 at -10. So -60 lands at
    // 10 × 0.96 / 60 + 0.04 = 0.2, and -40 at 0.52.
    for (const int v : { -60, -40, -20, -10 })
        marks.push_back ({ (static_cast<float> (v) + 70.0f) * 0.96f / 60.0f + 0.04f, juce::String (v) });
    return marks;
}
} // namespace

// The order matters: buildChannel() indexes this array with its list of stems to give each knob
// its own default.
std::array<ui::Knob*, 7> QF8526Editor::Channel::knobs() const
{
    return { threshold.get(), ratio.get(),         attack.get(),  release.get(),
             output.get(),    gateThreshold.get(), gateRate.get() };
}

std::array<ui::Switch*, 5> QF8526Editor::Channel::switches() const
{
    return { rms.get(), soft.get(), meterOut.get(), bypass.get(), minus10.get() };
}

// Children added later lie above earlier ones, so the order of the calls is also the stacking
// order. The grip must exist before the final setSize(), as that call runs resized(), which places
// it.
QF8526Editor::QF8526Editor (QF8526Processor& p) : juce::AudioProcessorEditor (p), processor (p)
{
    logo.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (panel);
    panel.setBounds (0, 0, kCanvasWidth, kCanvasHeight);
    panel.addAndMakeVisible (meters);
    meters.setBounds (0, 0, kCanvasWidth, kCanvasHeight);

    buildChannel (0);
    buildChannel (1);

    panel.addAndMakeVisible (linkSwitch);
    linkSwitch.setBounds (804, 58, 72, 38);
    panel.addAndMakeVisible (keySwitch);
    keySwitch.setBounds (804, 128, 72, 38);
    linkAttachment = std::make_unique<ButtonAttachment> (processor.getParameterTree(), pid::kLink, linkSwitch);
    keySwitch.onContextClick = [this] { openSourceMenu(); };

    panel.addAndMakeVisible (pill);
    pill.setBounds (806, 172, 68, 17);
    // Pill::paint() picks its colours by whether the mouse is over it; this makes the change show
    // at once instead of at the next timer tick.
    pill.setRepaintsOnMouseActivity (true);
    pill.onClick = [this] { openSourceMenu(); };

    // Covers the whole canvas but starts hidden. It is added before the menu, so it catches clicks
    // beside the menu without blocking the menu itself.
    panel.addChildComponent (catcher);
    catcher.setBounds (0, 0, kCanvasWidth, kCanvasHeight);
    catcher.onClick = [this] { closeSourceMenu(); };

    panel.addChildComponent (menu);
    menu.onPick = [this] (const juce::String& name) { pickSource (name); };
    menu.onClose = [this] { catcher.setVisible (false); };
    menu.onDelay = [this] (float ms)
    {
        // The menu then shows the delay the processor reports as held, not simply the value just
        // asked for.
        processor.setKeyDelayMs (ms);
        menu.heldDelayMs = processor.getHeldKeyDelayMs();
    };

    panel.addAndMakeVisible (logo);
    logo.setBounds (46, 16, 150, 52);
    logo.onHover = [this] (bool hover)
    {
        logoHover = hover;
        // The patch spans 40 to 210 by 10 to 74, enough to enclose the logo's own 46 to 196 by 16
        // to 68 with a margin.
        panel.repaint (40, 10, 170, 64);
    };

    keyAttachment = std::make_unique<ButtonAttachment> (processor.getParameterTree(), pid::kKey, keySwitch);

    setResizable (false, false);
    const int minWidth = juce::roundToInt (kCanvasWidth * kMinScale),
              minHeight = static_cast<int> (kCanvasHeight * kMinScale);
    constrainer.setFixedAspectRatio (static_cast<double> (kCanvasWidth) / kCanvasHeight);
    constrainer.setSizeLimits (minWidth, minHeight, juce::roundToInt (kCanvasWidth * kMaxScale),
                               juce::roundToInt (kCanvasHeight * kMaxScale));
    // Hosts size plug-in windows to the panel's shape. A window manager gives the program's window
    // whatever it likes (maximised, tiled): there the panel is fitted into the size it gets.
    programConstrainer.setSizeLimits (minWidth, minHeight, std::numeric_limits<int>::max() / 2,
                                      std::numeric_limits<int>::max() / 2);
    setConstrainer (processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone ? &programConstrainer
                                                                                          : &constrainer);
    // The grip takes the fixed-ratio constrainer even in the standalone program, so dragging it
    // keeps the panel's shape there too.
    corner = std::make_unique<ZoomGrip> (this, &constrainer);
    addAndMakeVisible (*corner);
    // The stored scale is limited again here, so a value outside the range cannot open a window of
    // an unusable size.
    const float s0 = juce::jlimit (kMinScale, kMaxScale, processor.getUiScale());
    setSize (static_cast<int> (std::lround (kCanvasWidth * s0)), static_cast<int> (std::lround (kCanvasHeight * s0)));

    updateLinkState();
    // Runs one refresh by hand, so the first paint shows the current state and not the panel's
    // defaults.
    timerCallback();
    startTimerHz (kRefreshHz);
}

QF8526Editor::~QF8526Editor()
{
    // No tick may arrive once the members it reads start to go. The grip follows, while the editor
    // and the constrainer it was given still exist.
    stopTimer();
    corner.reset();
}

// Creates one strip; index 0 is channel A, 1 is B. Each control is made and placed before its
// attachment, which needs a live control to bind to and brings it to the parameter's value.
void QF8526Editor::buildChannel (int index)
{
    Channel& ch = channels[index];
    // All x positions count from here. For A, at 196, the row knobs fill 198 to 548, the switches
    // 556 to 708 and the gate knobs 714 to 786. B starts at 884, which leaves the space between
    // for the link and key switches at 804 to 876.
    const int base = MeterPanel::kChannelX[index];
    const auto id = [index] (const char* stem) { return pid::strip (stem, index); };
    const auto makeKnob = [&] (const KnobSpec& spec)
    {
        auto* param = processor.getParameterTree().getParameter (id (spec.stem));
        // Listed marks are placed through the parameter's own range, so they follow its skew. An
        // empty list means fixed positions: the ratio's for that stem, the gate threshold's for
        // any other.
        std::vector<ui::ScaleMark> marks = spec.marks.size() > 0
            ? ui::marksFor (param->getNormalisableRange(), spec.marks)
            : juce::String (spec.stem) == "ratio" ? ratioMarks()
                                                  : gateThresholdMarks();
        return std::make_unique<ui::Knob> (spec.label, std::move (marks), spec.radius);
    };

    std::unique_ptr<ui::Knob>* row[]{ &ch.threshold, &ch.ratio, &ch.attack, &ch.release, &ch.output };
    for (int i = 0; i < 5; ++i)
    {
        *row[i] = makeKnob (kRowKnobs[i]);
        panel.addAndMakeVisible (**row[i]);
        (*row[i])->setBounds (base + 2 + 70 * i, 10, 70, 96);
        ch.sliderAttachments.push_back (
            std::make_unique<SliderAttachment> (processor.getParameterTree(), id (kRowKnobs[i].stem), **row[i]));
    }
    std::unique_ptr<ui::Knob>* gate[]{ &ch.gateThreshold, &ch.gateRate };
    for (int i = 0; i < 2; ++i)
    {
        *gate[i] = makeKnob (kGateKnobs[i]);
        panel.addAndMakeVisible (**gate[i]);
        (*gate[i])->setBounds (base + 518, i == 0 ? 18 : 104, 72, 74);
        ch.sliderAttachments.push_back (
            std::make_unique<SliderAttachment> (processor.getParameterTree(), id (kGateKnobs[i].stem), **gate[i]));
    }
    const char* stems[]{ "thr", "ratio", "atk", "rel", "out", "gthr", "grate" };
    // The stems follow the order of knobs(). The parameter's default is normalised, so it is
    // converted to the slider's own units first.
    for (size_t i = 0; i < 7; ++i)
        if (auto* param = processor.getParameterTree().getParameter (id (stems[i])))
            ch.knobs()[i]->setDoubleClickReturnValue (true, param->convertFrom0to1 (param->getDefaultValue()));

    std::unique_ptr<ui::Switch>* sw[]{ &ch.rms, &ch.soft, &ch.meterOut, &ch.bypass, &ch.minus10 };
    for (int i = 0; i < 5; ++i)
    {
        const SwitchSpec& spec = kSwitches[i];
        *sw[i] = std::make_unique<ui::Switch> (spec.offText, spec.onText);
        panel.addAndMakeVisible (**sw[i]);
        (*sw[i])->setBounds (base + 360 + 76 * spec.column, 30 + 56 * spec.row, 76, 38);
        ch.buttonAttachments.push_back (
            std::make_unique<ButtonAttachment> (processor.getParameterTree(), id (spec.stem), **sw[i]));
    }
}

// Shows around the panel where the window has a different shape.
void QF8526Editor::paint (juce::Graphics& g) { g.fillAll (col::panelBot); }

void QF8526Editor::resized()
{
    const float width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    // The tighter direction decides. Where the width allows 1.1 and the height 1.0, the scale is
    // 1.0, within the limits, and a strip of 0.05 canvas widths stays free on either side.
    const float s = juce::jlimit (kMinScale, kMaxScale, std::min (width / kCanvasWidth, height / kCanvasHeight));
    // In a window smaller than the least scale the offsets stop at zero, so the panel keeps its
    // top left corner in view. The intersection cuts the rectangle to the window, which keeps the
    // grip reachable.
    const auto shown = juce::Rectangle<float> (kCanvasWidth * s, kCanvasHeight * s)
                           .withPosition (std::max (0.0f, (width - kCanvasWidth * s) / 2.0f),
                                          std::max (0.0f, (height - kCanvasHeight * s) / 2.0f))
                           .toNearestInt()
                           .getIntersection (getLocalBounds());
    panel.setTransform (juce::AffineTransform::scale (s).translated (static_cast<float> (shown.getX()),
                                                                     static_cast<float> (shown.getY())));
    // A size set by the host alone is not stored, so it does not replace the zoom the user chose.
    if (zoomedByUser())
        processor.setUiScale (s);
    if (corner != nullptr)
        corner->setBounds (shown.getRight() - 16, shown.getBottom() - 16, 16, 16); // the panel's own corner
}

// The standalone program's window can be resized by its frame as well as the grip, so any size
// there counts as the user's.
bool QF8526Editor::zoomedByUser() const noexcept
{
    return (corner != nullptr && corner->isDragged())
        || processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

void QF8526Editor::ZoomGrip::mouseDown (const juce::MouseEvent& e)
{
    // Set before the base class acts and cleared after it has finished, so that a resize made
    // during either call still counts as a drag.
    dragged = true;
    juce::ResizableCornerComponent::mouseDown (e);
}

void QF8526Editor::ZoomGrip::mouseUp (const juce::MouseEvent& e)
{
    juce::ResizableCornerComponent::mouseUp (e);
    dragged = false;
}

void QF8526Editor::mouseDown (const juce::MouseEvent&)
{
    closeSourceMenu(); // a click beside the panel, where the window is wider or taller than it
}

void QF8526Editor::Catcher::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void QF8526Editor::Pill::mouseUp (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void QF8526Editor::LogoLink::mouseEnter (const juce::MouseEvent&)
{
    if (onHover)
        onHover (true);
}

void QF8526Editor::LogoLink::mouseExit (const juce::MouseEvent&)
{
    if (onHover)
        onHover (false);
}

void QF8526Editor::LogoLink::mouseUp (const juce::MouseEvent& e)
{
    // The release also arrives here when the mouse was dragged off after the press; checking the
    // position lets the user back out of opening the page.
    if (getLocalBounds().contains (e.getPosition()) && launch)
        launch (juce::URL (QF_COMPANY_WEBSITE));
}
