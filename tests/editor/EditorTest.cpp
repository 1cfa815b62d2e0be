/*
 * Exercises the compressor's window by calling its mouse handlers, menu functions and timer
 * callback directly, then reading back bounds, parameter values, painted pixels and recorded text.
 * A test prepares the processor, opens the editor on it, and for state that the refresh polls
 * (link, mono, key source, meters) calls timerCallback() itself before checking the result.
 * Senders are keybus Writers on the same test region the processor is built with, which is how
 * they reach the source menu. Pixel checks on the panel and meters use unscaled canvas
 * coordinates, while window sizes and the corner grip are in zoomed pixels.
 */
#include "compressor/editor/Colours.h"
#include "compressor/editor/PluginEditor.h"
#include "compressor/processor/Parameters.h"
#include "keybus/TestRegion.h"
#include "keybus/Writer.h"
#include "support/ProcessorAccess.h"
#include "support/TestHelpers.h"
#include "support/TextRecorder.h"
#include "ui/Font.h"
#include "ui/Led.h"
#include "ui/WidgetFixture.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Member order matters: the region is set up before the processor that is given it, and
// destruction runs backwards, so the editor goes before the processor it refers to and the region
// goes last.
struct EditorTest : ::testing::Test
{
    keybus::test::ScopedRegion bus{ "editor" };
    QF8526Processor processor{ keybus::test::testRegion };
    // Null until open() is called, so show() and panelImage() may only be used after it.
    std::unique_ptr<QF8526Editor> editor;

    // The new editor is fully built before the assignment destroys the previous one, so on a
    // repeated call two editors briefly share the processor.
    void open() { editor = std::make_unique<QF8526Editor> (processor); }

    // Takes the value in the parameter's own units, such as -30 for "thrA", not the 0 to 1 form a
    // host uses.
    void set (const juce::String& id, float plain) { setParam (processor.getParameterTree(), id, plain); }

    /** Changes what the meter panel shows, as the refresh does. */
    template <typename Change> void show (Change change)
    {
        // A copy is edited and handed back whole, so fields the change leaves alone keep their
        // values. Successive calls in one test therefore add up: a channel bypassed in one call is
        // still bypassed in the next.
        auto values = editor->meters.getValues();
        change (values);
        editor->meters.setValues (values);
    }

    // Paints the panel and then the meters over it, in the order given here, straight into a
    // canvas-sized image. The editor's zoom transform plays no part, so the coordinates the tests
    // use hold at whatever zoom the window opened.
    juce::Image panelImage()
    {
        juce::Image image (juce::Image::ARGB, QF8526Editor::kCanvasWidth, QF8526Editor::kCanvasHeight, true);
        juce::Graphics g (image);
        editor->panel.paint (g);
        editor->meters.paint (g);
        return image;
    }

    /** A pixel of a ladder light's body, left of its highlight. */
    static juce::Colour lightPixel (const juce::Image& image, int channel, int index, bool levelRow)
    {
        // The two channels' strips start at x = 196 and x = 884, and the lights are 27 pixels
        // apart. Channel 1, light 11 gives 884 + 14 + 297 + 2 = 1197. A layout change in the panel
        // has to be matched here.
        const int x = (channel == 0 ? 196 : 884) + 14 + 27 * index + 2;
        return image.getPixelAt (x, levelRow ? 176 : 134);
    }
};
} // namespace

TEST_F (EditorTest, OpensAtTheStoredZoomWithinItsLimits)
{
    struct Case
    {
        float stored;
        int width, height;
    };
    // The zoom is held between 0.75 and 2.0 of a 1530 by 228 canvas: 0.3 opens at 0.75, 1147.5 by
    // 171, and 5.0 opens at 2.0, 3060 by 456. The middle case is in range and only rounded: 1300.5
    // by 193.8 becomes 1301 by 194.
    const Case cases[]{ { 0.3f, 1148, 171 }, { 0.85f, 1301, 194 }, { 5.0f, 3060, 456 } };
    for (const auto& c : cases)
    {
        // Stored before open(), because the window's size is checked straight after construction
        // with no refresh in between.
        processor.setUiScale (c.stored);
        open();
        EXPECT_EQ (editor->getWidth(), c.width) << c.stored;
        EXPECT_EQ (editor->getHeight(), c.height) << c.stored;
    }
    // A host sizing the window (as hosts do while they build it, or when their own window is
    // resized) fits the panel but is not the user's zoom: nothing stored, no notice to the host.
    SettingChangeCounter notices;
    processor.addListener (&notices);
    // Read back rather than assumed, so the comparison holds whether or not the 5.0 from the last
    // case was limited when stored.
    const float stored = processor.getUiScale();
    editor->setSize (1200, 179);
    EXPECT_FLOAT_EQ (processor.getUiScale(), stored);
    EXPECT_FLOAT_EQ (editor->panel.getTransform().mat00, 1200.0f / 1530.0f);
    // The 16 pixel grip ends exactly at the window's corner: 1184 + 16 = 1200 and 163 + 16 = 179.
    EXPECT_EQ (editor->corner->getBounds(), juce::Rectangle<int> (1184, 163, 16, 16));
    EXPECT_EQ (notices.count, 0);

    // The user dragging the corner grip is: the zoom is stored and the host told.
    juce::Component& grip = *editor->corner;
    grip.mouseDown (mouseAt (grip, { 8, 8 }, kLeft));
    // The pointer goes down at x = 8 and is dragged 330 to the right, so the 1200 wide window
    // becomes 1530 wide, which is a zoom of exactly 1.
    grip.mouseDrag (mouseAt (grip, { 8 + 330, 8 }, kLeft, { 8, 8 }, true));
    grip.mouseUp (mouseAt (grip, { 8 + 330, 8 }, kLeft, { 8, 8 }, true));
    EXPECT_EQ (editor->getWidth(), 1530);
    EXPECT_NEAR (processor.getUiScale(), 1.0f, 0.001f);
    // At least one, since a single drag may pass through more than one resize.
    EXPECT_GE (notices.count, 1);
    // The counter is local to this test while the processor belongs to the fixture and outlives
    // it, so a listener left registered would dangle.
    processor.removeListener (&notices);

    // An oversized request in the canvas's proportions: 5000 / 1530 is about 3.27, and 228 times
    // that is 745. The flags say the bottom and right edges are being pulled, as with the corner
    // grip, and the width stops at 2 x 1530.
    juce::Rectangle<int> bounds (0, 0, 5000, 745);
    editor->constrainer.checkBounds (bounds, editor->getBounds(), {}, false, false, true, true);
    EXPECT_EQ (bounds.getWidth(), 3060);
}

// The scale is the smaller of width / 1530 and height / 228, held between 0.75 and 2, and what is
// left over is split evenly on both sides.
TEST_F (EditorTest, AnySizeShowsTheWholePanelAsLargeAsFitsCentredWithItsCornerGrip)
{
    struct Case
    {
        int width, height;
        float scale;
        int x, y;
    };
    // At 1920 by 1080 the panel is 228 x 1.2549 = 286 high, leaving (1080 - 286) / 2 = 397 above
    // it. At 3000 by 300 it is 2013 wide, leaving 493 at the left. At 600 by 100 the smallest
    // panel, 1148 by 171, exceeds the window both ways, so the offsets stay at 0 instead of going
    // negative.
    const Case cases[]{
        { 1920, 1080, 1920.0f / 1530.0f, 0, 397 }, // maximised: the width limits
        { 1280, 720, 1280.0f / 1530.0f, 0, 265 },
        { 3000, 300, 300.0f / 228.0f, 493, 0 }, // wide and low: the height limits
        { 4000, 900, 2.0f, 470, 222 },          // beyond the largest zoom
        { 600, 100, 0.75f, 0, 0 },              // below the smallest: cut, from the left ear
    };
    open();
    editor->setVisible (true);
    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.height);
        const auto t = editor->panel.getTransform();
        EXPECT_NEAR (t.mat00, c.scale, 1e-4) << c.width << "x" << c.height;
        EXPECT_NEAR (t.mat11, c.scale, 1e-4);
        EXPECT_NEAR (t.mat02, c.x, 1.0) << c.width << "x" << c.height;
        EXPECT_NEAR (t.mat12, c.y, 1.0) << c.width << "x" << c.height;
        const auto panelCorner =
            juce::Point<float> (QF8526Editor::kCanvasWidth, QF8526Editor::kCanvasHeight).transformedBy (t).roundToInt();
        // When the panel is cut off, its own corner lies outside the window, so the grip is
        // expected at the window's edge instead: at x = 600, not 1148.
        const auto expectedCorner =
            juce::Point<int> (std::min (panelCorner.x, c.width), std::min (panelCorner.y, c.height));
        EXPECT_NEAR (editor->corner->getRight(), expectedCorner.x, 1) << "the grip sits at the panel's corner";
        EXPECT_NEAR (editor->corner->getBottom(), expectedCorner.y, 1);
    }
    // Beside the panel, the window's background.
    editor->setSize (1920, 1080);
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    // At this size the panel covers roughly y = 397 to 683, so y = 20 is bare background and y =
    // 540 is on the panel.
    EXPECT_EQ (image.getPixelAt (960, 20), col::panelBot);
    EXPECT_NE (image.getPixelAt (960, 540), col::panelBot);
}

// Checks both directions of each binding: the control is moved with a synchronous notification and
// the parameter read, then the parameter is changed and the control read, with no refresh between.
TEST_F (EditorTest, EveryControlMovesItsParameterFollowsItAndResetsToItsDefault)
{
    open();
    // Paired by index with knobs() and switches(), so these lists must keep the same order as
    // those functions return.
    const char* knobStems[]{ "thr", "ratio", "atk", "rel", "out", "gthr", "grate" };
    const char* switchStems[]{ "rms", "soft", "mout", "byp", "m10" };
    for (int k = 0; k < 2; ++k)
    {
        set ("link", 0.0f); // channel B's controls are live while unlinked
        // Called directly so the controls take up the link change without waiting for a refresh.
        editor->updateLinkState();
        const auto& ch = editor->channels[k];
        for (size_t i = 0; i < 7; ++i)
        {
            const auto id = pid::strip (knobStems[i], k);
            SCOPED_TRACE (id.toStdString());
            auto* knob = ch.knobs()[i];
            auto* param = processor.getParameterTree().getParameter (id);
            // Both sides are compared as a 0 to 1 position, because a knob's value is in plain
            // units and its travel need not be linear.
            knob->setValue (knob->proportionOfLengthToValue (0.3), juce::sendNotificationSync);
            EXPECT_NEAR (param->getValue(), 0.3f, 0.01f);
            param->setValueNotifyingHost (0.7f);
            EXPECT_NEAR (knob->valueToProportionOfLength (knob->getValue()), 0.7, 0.01);
            EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
            // The knob returns to a plain value, so the parameter's normalised default is
            // converted before comparing.
            EXPECT_FLOAT_EQ (static_cast<float> (knob->getDoubleClickReturnValue()),
                             param->convertFrom0to1 (param->getDefaultValue()));
        }
        for (size_t i = 0; i < 5; ++i)
        {
            const auto id = pid::strip (switchStems[i], k);
            auto* sw = ch.switches()[i];
            auto* param = processor.getParameterTree().getParameter (id);
            const bool before = param->getValue() > 0.5f;
            sw->setToggleState (! before, juce::sendNotificationSync);
            EXPECT_EQ (param->getValue() > 0.5f, ! before) << id;
            // Puts the parameter back to its starting value, which differs from what the switch
            // now shows, so the switch has to follow for the next check to pass.
            param->setValueNotifyingHost (before ? 1.0f : 0.0f);
            EXPECT_EQ (sw->getToggleState(), before) << id;
        }
    }
    editor->linkSwitch.setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (processor.getParameterTree().getParameter ("link")->getValue(), 0.5f);
}

TEST_F (EditorTest, ContextClickOnTheKeySwitchOpensTheMenuWithoutToggling)
{
    open();
    editor->setVisible (true);
    auto& key = editor->keySwitch;
    // A right-button press and release on the key switch has to open the menu together with the
    // catcher behind it, and must leave the toggle as it was.
    key.mouseDown (mouseAt (key, { 36, 26 }, kRight));
    key.mouseUp (mouseAt (key, { 36, 26 }, kRight));
    EXPECT_TRUE (editor->menu.isVisible());
    EXPECT_TRUE (editor->catcher.isVisible());
    EXPECT_FALSE (key.getToggleState());

    editor->catcher.mouseDown (mouseAt (editor->catcher, { 10, 10 }, kLeft));
    EXPECT_FALSE (editor->menu.isVisible());
    EXPECT_FALSE (editor->catcher.isVisible());

    // Escape, and a click beside the panel in a window taller than it, close it too.
    const auto reopen = [&]
    {
        // An ASSERT inside a lambda leaves only the lambda, so a failure here is recorded but the
        // test carries on.
        editor->openSourceMenu();
        ASSERT_TRUE (editor->menu.isVisible());
    };
    reopen();
    EXPECT_TRUE (editor->menu.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (editor->menu.isVisible());
    EXPECT_FALSE (editor->catcher.isVisible());
    // At 1301 wide the panel is 194 high and centred in 600, from about y = 203. The click at y =
    // 10 therefore lands on the editor itself and not on the catcher, so the editor's own
    // mouseDown has to close the menu.
    editor->setSize (1301, 600);
    reopen();
    editor->mouseDown (mouseAt (*editor, { 650, 10 }, kLeft));
    EXPECT_FALSE (editor->menu.isVisible());
    EXPECT_FALSE (editor->catcher.isVisible());

    key.mouseDown (mouseAt (key, { 36, 26 }, kLeft));
    key.mouseUp (mouseAt (key, { 36, 26 }, {}));
    EXPECT_TRUE (key.getToggleState());
    EXPECT_GT (processor.getParameterTree().getParameter ("key")->getValue(), 0.5f);
    EXPECT_FALSE (editor->menu.isVisible());
}

TEST_F (EditorTest, LaddersGateLightsAndKeyStatusFollowTheDisplayState)
{
    open();
    show (
        [] (MeterPanel::Values& v)
        {
            // The two values sit either side of the first light's switching point: 0.95 lights it
            // on channel A, while 0.94 leaves it dark on channel B.
            v.grDb[0] = 0.95f;
            v.grDb[1] = 0.94f;
            v.levelDb[0] = -30.0f;
            v.levelDb[1] = 6.0f;
        });
    auto image = panelImage();
    const auto unlitRed = ui::unlitShade (col::red);
    EXPECT_TRUE (near (lightPixel (image, 0, 0, false), col::red));
    EXPECT_TRUE (near (lightPixel (image, 0, 1, false), unlitRed));
    EXPECT_TRUE (near (lightPixel (image, 1, 0, false), unlitRed));
    EXPECT_TRUE (near (lightPixel (image, 0, 0, true), col::green));
    EXPECT_TRUE (near (lightPixel (image, 0, 1, true), ui::unlitShade (col::green)));
    // At +6 dB the last of the twelve level lights is lit, and the colour depends on position:
    // yellow at index 7, peach at index 11.
    EXPECT_TRUE (near (lightPixel (image, 1, 11, true), col::peach));
    EXPECT_TRUE (near (lightPixel (image, 1, 7, true), col::yellow));

    show (
        [] (MeterPanel::Values& v)
        {
            // 40 dB would light the reduction ladder if the bypass did not override it, so twelve
            // dark lights show that bypass wins. The level from the first show() is still in
            // place.
            v.grDb[0] = 40.0f;
            v.bypassed[0] = true;
        });
    image = panelImage();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (near (lightPixel (image, 0, i, false), unlitRed)) << i;
    EXPECT_TRUE (near (lightPixel (image, 0, 0, true), col::green)); // the level ladder still works

    const auto openLight = [&] (const juce::Image& im) { return im.getPixelAt (196 + 531 + 1, 195); };
    const auto closedLight = [&] (const juce::Image& im) { return im.getPixelAt (196 + 567 + 1, 195); };
    // A gate value of 1 is fully open and 0 fully closed. At 0.98 the open light is already out,
    // while the closed light has begun to glow: different from its unlit shade at tolerance 0, yet
    // within 12 of it.
    show ([] (MeterPanel::Values& v) { v.gate[0] = 0.98f; });
    image = panelImage();
    EXPECT_TRUE (near (openLight (image), ui::unlitShade (col::green)));
    EXPECT_FALSE (near (closedLight (image), ui::unlitShade (col::red), 0)); // faintly lit
    EXPECT_TRUE (near (closedLight (image), ui::unlitShade (col::red), 12));
    show ([] (MeterPanel::Values& v) { v.gate[0] = 1.0f; });
    image = panelImage();
    EXPECT_TRUE (near (openLight (image), col::green));
    EXPECT_TRUE (near (closedLight (image), ui::unlitShade (col::red)));
    show ([] (MeterPanel::Values& v) { v.gate[0] = 0.0f; });
    image = panelImage();
    EXPECT_TRUE (near (closedLight (image), col::red));

    // Takes the most saturated pixel in the status area. Grey has no saturation, so this tells
    // coloured text from dimmed text without depending on the shape of the letters.
    const auto statusBrightest = [&] (const juce::Image& im)
    {
        float best = 0.0f;
        for (int x = 800; x < 880; ++x)
            for (int y = 195; y < 203; ++y)
                best = std::max (best, im.getPixelAt (x, y).getSaturation());
        return best;
    };
    show ([] (MeterPanel::Values& v) { v.keyMode = false; });
    EXPECT_LT (statusBrightest (panelImage()), 0.2f);
    show ([] (MeterPanel::Values& v) { v.keyMode = true; });
    EXPECT_GT (statusBrightest (panelImage()), 0.2f);
}

TEST_F (EditorTest, AMonoInputDimsChannelBButNotItsUnlitBodiesAndPaintsRepeatExactly)
{
    open();
    const auto letterBrightness = [] (const juce::Image& im) {
        return brightestIn (im, { 884 + 436, 140, 76, 26 }).getBrightness();
    };
    show ([] (MeterPanel::Values& v) { v.levelDb[1] = 6.0f; });
    const auto stereo = panelImage();
    show ([] (MeterPanel::Values& v) { v.monoInput = true; });
    const auto mono = panelImage();
    EXPECT_LT (letterBrightness (mono), 0.5f * letterBrightness (stereo));
    // Channel B's reduction light 3 is dark in both images and must match exactly. Its level light
    // 3 is lit by the +6 dB, so that one has to change.
    EXPECT_TRUE (near (lightPixel (mono, 1, 3, false), lightPixel (stereo, 1, 3, false), 0)); // unlit body opaque
    EXPECT_FALSE (near (lightPixel (mono, 1, 3, true), lightPixel (stereo, 1, 3, true), 10)); // lit light dimmed

    const auto again = panelImage();
    for (int y = 0; y < QF8526Editor::kCanvasHeight; ++y)
        for (int x = 0; x < QF8526Editor::kCanvasWidth; ++x)
            ASSERT_EQ (again.getPixelAt (x, y), mono.getPixelAt (x, y)) << x << "," << y;
}

// Linking disables channel B's knobs, rms and bypass but leaves its meterOut and minus10 usable,
// whereas a mono input disables meterOut as well.
TEST_F (EditorTest, LinkAndMonoStateEnableChannelBsControls)
{
    open();
    const auto& b = editor->channels[1];
    set ("link", 1.0f);
    editor->timerCallback();
    for (auto* knob : b.knobs())
    {
        EXPECT_FALSE (knob->isEnabled());
        EXPECT_NEAR (knob->getAlpha(), 0.32f, 1.0f / 255); // stored as a byte
    }
    EXPECT_FALSE (b.rms->isEnabled());
    EXPECT_FALSE (b.bypass->isEnabled());
    EXPECT_TRUE (b.meterOut->isEnabled());
    EXPECT_TRUE (b.minus10->isEnabled());
    EXPECT_TRUE (editor->channels[0].threshold->isEnabled());

    set ("link", 0.0f);
    editor->timerCallback();
    EXPECT_TRUE (b.ratio->isEnabled());
    EXPECT_FLOAT_EQ (b.ratio->getAlpha(), 1.0f);

    QF8526TestAccess::setMainChannels (processor, 1);
    editor->timerCallback();
    EXPECT_TRUE (editor->meters.getValues().monoInput);
    EXPECT_FALSE (b.meterOut->isEnabled());
    EXPECT_FALSE (b.gateRate->isEnabled());

    // While linked, channel B's meters take their bypass from channel A: with bypA on and bypB
    // off, B shows as bypassed. Unlinking brings back B's own setting.
    set ("link", 1.0f);
    set ("bypA", 1.0f);
    set ("bypB", 0.0f);
    editor->timerCallback();
    EXPECT_TRUE (editor->meters.getValues().bypassed[1]);
    set ("link", 0.0f);
    editor->timerCallback();
    EXPECT_FALSE (editor->meters.getValues().bypassed[1]);

    set ("moutA", 0.0f);
    // Gives channel A two different levels, so the result shows which was picked: with moutA at 0
    // the ladder reads -12 and not -3.
    QF8526TestAccess::setMeters (processor, 0, -12.0f, -3.0f);
    editor->timerCallback();
    EXPECT_FLOAT_EQ (editor->meters.getValues().levelDb[0], -12.0f);
    EXPECT_FALSE (editor->meters.getValues().showOutput[0]);
}

TEST_F (EditorTest, ThePillNamesTheKeySource)
{
    open();
    EXPECT_EQ (editor->pill.text, "DAW");
    processor.setKeySource ("KICK");
    editor->timerCallback();
    EXPECT_EQ (editor->pill.text, "KICK");
    int opened = 0;
    // Replaces the editor's own handler, so the click is counted and the menu stays closed.
    editor->pill.onClick = [&] { ++opened; };
    // A right-button release well below the 228 high canvas still counts as a click, unlike the
    // logo, which ignores a release outside itself.
    editor->pill.mouseUp (mouseAt (editor->pill, { 500, 500 }, kRight));
    EXPECT_EQ (opened, 1);
}

TEST_F (EditorTest, TheMenuListsLiveSendersInSlotOrderSizedAndPlaced)
{
    open();
    editor->setVisible (true);
    editor->openSourceMenu();
    // The menu is 122 high plus 22 for each row, and an empty list still takes the room of one:
    // 144. Its bottom edge is at 56 + 144 = 200.
    EXPECT_EQ (editor->menu.getBounds(), juce::Rectangle<int> (733, 56, 214, 144));
    EXPECT_TRUE (editor->menu.sources.isEmpty());

    // The writers must stay alive while their rows are expected; destroying one takes its sender
    // off the list at the next opening.
    std::vector<std::unique_ptr<keybus::Writer>> senders;
    // Slots are taken in this order, so KICK is slot 0 and BASS slot 5, and the slot numbers below
    // rely on it. The unnamed sender occupies slot 2 but gets no row.
    for (const char* name : { "KICK", "SNARE", "", "HATS", "STALE", "BASS" })
    {
        senders.push_back (std::make_unique<keybus::Writer> (keybus::test::testRegion));
        senders.back()->stageName (name);
        ASSERT_NE (senders.back()->ensureSlot(), nullptr);
    }
    bus.region->slots[4].heartbeatMs = keybus::nowMs() - 1500; // just gone
    bus.region->slots[1].level = 0.01f;
    bus.region->slots[3].level = 0.5f;

    // The list is read from the region when the menu opens, so it is opened again to pick up the
    // edits above.
    editor->openSourceMenu();
    const auto& rows = editor->menu.sources;
    ASSERT_EQ (rows.size(), 4);
    EXPECT_EQ (rows[0].name, "KICK");
    EXPECT_EQ (rows[1].name, "SNARE");
    EXPECT_EQ (rows[2].name, "HATS");
    EXPECT_EQ (rows[3].name, "BASS");
    EXPECT_FLOAT_EQ (rows[0].level, 0.0f);
    // Rows hold a scaled level, not the raw one: 0.01 becomes 0.15, and 0.5 already reaches the
    // full 1.
    EXPECT_NEAR (rows[1].level, 0.15f, 1e-6);
    EXPECT_FLOAT_EQ (rows[2].level, 1.0f);
    // Four rows need 122 + 88 = 210. Ending at 200 would put the top at -10, so the menu moves
    // down and spans 6 to 216. With three rows, 188 high, it fits above 200 again and starts at
    // 12.
    EXPECT_EQ (editor->menu.getBounds(), juce::Rectangle<int> (733, 6, 214, 210));

    senders.pop_back();
    editor->openSourceMenu();
    EXPECT_EQ (editor->menu.getBounds(), juce::Rectangle<int> (733, 12, 214, 188));
    savePng (juce::Image (editor->createComponentSnapshot (editor->getLocalBounds())), "editor-with-menu");

    processor.setKeyDelayMs (3.0f);
    // The delay is held between 0 and 250 ms, so a request for 400 gives 250 and -5 gives 0.
    editor->menu.onDelay (400.0f);
    EXPECT_FLOAT_EQ (processor.getKeyDelayMs(), 250.0f);
    editor->menu.onDelay (-5.0f);
    EXPECT_FLOAT_EQ (processor.getKeyDelayMs(), 0.0f);

    // Rows start at y = 52 and are 22 high, so y = 79 falls 5 pixels into the second one, SNARE.
    // Choosing a source also switches the key on and closes the menu.
    editor->menu.mouseUp (mouseAt (editor->menu, { 50.0f, 52.0f + 22.0f + 5.0f }, kLeft));
    EXPECT_EQ (processor.getKeySource(), "SNARE");
    EXPECT_GT (processor.getParameterTree().getParameter ("key")->getValue(), 0.5f);
    EXPECT_FALSE (editor->menu.isVisible());
    EXPECT_FALSE (editor->catcher.isVisible());
}

TEST_F (EditorTest, TheLogoLightsUpOnHoverAndOpensTheWebSiteOnARelease)
{
    open();
    std::vector<juce::String> opened;
    // Records the address instead of opening a browser during the test.
    editor->logo.launch = [&] (const juce::URL& url) { opened.push_back (url.toString (false)); };
    const auto wordmark = [&] { return brightestIn (panelImage(), { 50, 20, 140, 30 }); };
    EXPECT_TRUE (near (wordmark(), col::text, 6));
    editor->logo.mouseEnter (mouseAt (editor->logo, { 10, 10 }));
    EXPECT_TRUE (editor->logoHover);
    EXPECT_TRUE (near (wordmark(), col::amber, 6));
    // The hover colour is checked through a fresh paint each time, so both the flag and its use by
    // the panel are covered.
    editor->logo.mouseExit (mouseAt (editor->logo, { 200, 10 }));
    EXPECT_TRUE (near (wordmark(), col::text, 6));

    editor->logo.mouseUp (mouseAt (editor->logo, { 160, 10 }, kLeft)); // dragged out: nothing
    EXPECT_TRUE (opened.empty());
    editor->logo.mouseUp (mouseAt (editor->logo, { 10, 10 }, kRight));
    // Has to be fatal, because the next line reads the first element.
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_TRUE (opened[0].startsWith ("https://"));
}

TEST_F (EditorTest, SixteenSendersAndLongNamesFitTheWindow)
{
    open();
    editor->setVisible (true);
    std::vector<std::unique_ptr<keybus::Writer>> senders;
    // Fills the region completely, so the list is as long as it can get, and each name is long as
    // well.
    for (int i = 0; i < keybus::kNumSlots; ++i)
    {
        senders.push_back (std::make_unique<keybus::Writer> (keybus::test::testRegion));
        senders.back()->stageName (("OVERHEADMIC" + juce::String (i + 1)).toStdString());
        ASSERT_NE (senders.back()->ensureSlot(), nullptr);
    }
    editor->openSourceMenu();
    EXPECT_EQ (editor->menu.sources.size(), keybus::kNumSlots);
    const auto bounds = editor->menu.getBounds();
    EXPECT_GE (bounds.getY(), 0);
    EXPECT_LE (bounds.getBottom(), QF8526Editor::kCanvasHeight);
    savePng (juce::Image (editor->createComponentSnapshot (editor->getLocalBounds())), "editor-menu-16-senders");

    // The pill keeps its arrow and its "▾" with a long name.
    processor.setKeySource ("KICKDRUMOVERHEADMICS");
    editor->timerCallback();
    const auto font = ui::font (ui::kSmallText, true);
    // The radius of the pill's rounded end, which the text must stay clear of.
    const float corner = (static_cast<float> (editor->pill.getHeight()) - 1.0f) * 0.5f;
    // Built through CharPointer_UTF8 because a plain char literal passed to juce::String is
    // expected to be ASCII.
    const juce::String arrow (juce::CharPointer_UTF8 ("\xe2\x86\x90 ")),
        mark (juce::CharPointer_UTF8 ("  \xe2\x96\xbe"));
    // The width of the arrow and the mark is set aside first, so only the name between them is
    // shortened when space runs out.
    const auto room =
        static_cast<float> (editor->pill.getWidth()) - 1.0f - corner - font.getStringWidthFloat (arrow + mark);
    EXPECT_LE (font.getStringWidthFloat (arrow + ui::fitWithEllipsis (font, editor->pill.text, room) + mark),
               static_cast<float> (editor->pill.getWidth()) - corner);
    savePng (paintToImage (editor->pill), "pill-long-name");
}

TEST_F (EditorTest, AtTheDefaultZoomEveryTextIsLegibleAndNoTwoLabelsTouch)
{
    open();
    // Legibility depends on the zoom, so the test stops here if the window did not open at 0.85 of
    // 1530.
    ASSERT_EQ (editor->getWidth(), 1301);
    constexpr float kLegible = 7.0f;
    processor.setKeySource ("KICK");
    editor->timerCallback();
    // ADD_FAILURE does not stop the test, so one run reports the faults of both the window and the
    // menu.
    for (const auto& fault : legibilityFaults (paintedText (*editor), kLegible))
        ADD_FAILURE() << "window: " << fault;
    savePng (paintToImage (*editor), "editor-default-zoom");

    std::vector<std::unique_ptr<keybus::Writer>> senders;
    for (const char* name : { "KICK", "OVERHEADMICS", "BASS DI" })
    {
        senders.push_back (std::make_unique<keybus::Writer> (keybus::test::testRegion));
        senders.back()->stageName (name);
        ASSERT_NE (senders.back()->ensureSlot(), nullptr);
    }
    editor->openSourceMenu();
    // The menu is recorded on its own here, without the editor's transform, so the zoom is passed
    // in to measure its text at the size it has on screen.
    const float scale = processor.getUiScale();
    for (const auto& fault : legibilityFaults (paintedText (editor->menu, scale), kLegible))
        ADD_FAILURE() << "source menu: " << fault;
}

// A host that stops calling the compressor (transport stopped) leaves its last meter values behind:
// the window shows its meters at rest once half a second of refreshes has passed without a block,
// and the live values again with the next block.
TEST_F (EditorTest, MetersRestWhenTheHostStopsCallingAndComeBackWithTheNextBlock)
{
    processor.prepareToPlay (48000.0, 512);
    set ("thrA", -30.0f);
    juce::AudioBuffer<float> loud (2, 512);
    const auto play = [&] { playLoudBlock (processor, loud); };
    open();
    // Forty blocks of 512 samples are about 0.43 s at 48 kHz, enough to bring the gain reduction
    // above the 10 dB that the checks rely on.
    for (int n = 0; n < 40; ++n)
        play();
    // This refresh sees the new blocks, so the idle count starts from the one after it.
    editor->timerCallback();
    ASSERT_GT (editor->meters.getValues().grDb[0], 10.0f);
    ASSERT_GT (editor->meters.getValues().levelDb[0], -50.0f);

    // Worked out from the editor's own refresh interval in milliseconds, so the test follows a
    // change of kRefreshHz.
    constexpr int kRest = ui::HostActivity::ticksForHalfASecond (1000 / QF8526Editor::kRefreshHz);
    // Runs kRest - 1 idle refreshes, during which the last values must stay. The single call after
    // the loop is the one that brings the meters to rest.
    for (int tick = 1; tick < kRest; ++tick)
    {
        editor->timerCallback();
        ASSERT_GT (editor->meters.getValues().grDb[0], 10.0f) << "rested after " << tick << " refreshes";
    }
    editor->timerCallback();
    const auto rested = editor->meters.getValues();
    for (int k = 0; k < 2; ++k)
    {
        // At rest means no gain reduction, a level of -100 dB and an open gate, on both channels.
        EXPECT_EQ (rested.grDb[k], 0.0f);
        EXPECT_EQ (rested.levelDb[k], -100.0f);
        EXPECT_EQ (rested.gate[k], 1.0f);
    }

    // One block is enough: the very next refresh shows live values, with no waiting period as
    // there is on the way to rest.
    play();
    editor->timerCallback();
    EXPECT_GT (editor->meters.getValues().grDb[0], 10.0f);
}
