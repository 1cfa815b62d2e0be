#pragma once
// The QF.8526 window: a fixed 1530 x 228 canvas scaled uniformly to the largest size that fits
// the window (within the zoom limits) and centred in it, every control bound to its parameter,
// meters refreshed 30 times a second from the processor's atomics.

#include "MeterPanel.h"
#include "compressor/processor/PluginProcessor.h"
#include "ui/HostActivity.h"
#include "ui/Knob.h"
#include "ui/SourceMenu.h"
#include "ui/Switch.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QF8526Editor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit QF8526Editor (QF8526Processor& p);
    ~QF8526Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void mouseDown (const juce::MouseEvent& e) override;

    /** Recomputes link and mono state and enables channel B's controls to match. */
    void updateLinkState();

    /** Lists the live senders and shows the key source menu above the key switch. */
    void openSourceMenu();

    static constexpr int kCanvasWidth = 1530, kCanvasHeight = 228;
    static constexpr float kMinScale = QF8526Processor::kMinUiScale, kMaxScale = QF8526Processor::kMaxUiScale;
    static constexpr int kRefreshHz = 30;

    class Panel : public juce::Component
    {
    public:
        explicit Panel (QF8526Editor& e) : editor (e) {}
        void paint (juce::Graphics& g) override;

    private:
        QF8526Editor& editor;
    };

    class Pill : public juce::Component
    {
    public:
        void mouseUp (const juce::MouseEvent& e) override;
        void paint (juce::Graphics& g) override;
        std::function<void()> onClick;
        juce::String text;
    };

    class Catcher : public juce::Component
    {
    public:
        void mouseDown (const juce::MouseEvent& e) override;
        std::function<void()> onClick;
    };

    class LogoLink : public juce::Component
    {
    public:
        void mouseEnter (const juce::MouseEvent& e) override;
        void mouseExit (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        std::function<void (bool)> onHover;
        /** Opens the maker's web site; replaceable so that tests need no browser. */
        std::function<void (const juce::URL&)> launch = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };
    };

    /** The corner grip: the sizes it gives the window while the user drags it are the user's
        zoom; a host's own sizing of the window is not. */
    class ZoomGrip : public juce::ResizableCornerComponent
    {
    public:
        using juce::ResizableCornerComponent::ResizableCornerComponent;
        void mouseDown (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;
        bool isDragged() const noexcept { return dragged; }

    private:
        bool dragged = false;
    };

    struct Channel
    {
        std::unique_ptr<ui::Knob> threshold, ratio, attack, release, output, gateThreshold, gateRate;
        std::unique_ptr<ui::Switch> rms, soft, meterOut, bypass, minus10;
        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
        std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

        std::array<ui::Knob*, 7> knobs() const;
        std::array<ui::Switch*, 5> switches() const;
    };

    QF8526Processor& processor;
    Panel panel{ *this };
    MeterPanel meters;
    Channel channels[2];
    ui::Switch linkSwitch{ "DUAL", "STEREO" };
    ui::Switch keySwitch{ "INT", "KEY" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> linkAttachment, keyAttachment;
    Pill pill;
    Catcher catcher;
    LogoLink logo;
    ui::SourceMenu menu;
    juce::ComponentBoundsConstrainer constrainer;        // the panel's shape: the corner grip and hosts
    juce::ComponentBoundsConstrainer programConstrainer; // the program's window: any size the panel fits
    std::unique_ptr<ZoomGrip> corner;

    bool logoHover = false;

private:
    void buildChannel (int index);
    void pickSource (const juce::String& name);
    void closeSourceMenu();

    bool switchOn (const char* id) const;
    /** Whether the size the window has just been given is the user's zoom: the grip dragged, or
        the program's window, which only the user (through the window manager) sizes. */
    bool zoomedByUser() const noexcept;

    ui::HostActivity host{ ui::HostActivity::ticksForHalfASecond (1000 / kRefreshHz) };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QF8526Editor)
};
