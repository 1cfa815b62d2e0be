// The QF.SEND window, painted headless and typed into on a virtual display.
#include "keybus/Reader.h"
#include "keybus/TestRegion.h"
#include "send/SendEditor.h"
#include "support/SendAccess.h"
#include "ui/Led.h"
#include "ui/Palette.h"
#include "ui/WidgetFixture.h"

#include "support/TestHelpers.h"
#include "support/TextRecorder.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace
{
// Members are destroyed in reverse order: the editor goes before the processor it refers to, and
// the processor before the region. Tests call editor.timerCallback() themselves to refresh the
// view at a known moment, instead of waiting for the timer.
struct SendWindowTest : ::testing::Test
{
    keybus::test::ScopedRegion bus{ "sendwindow" };
    QFSendProcessor processor{ keybus::test::testRegion };
    QFSendEditor editor{ processor };

    juce::Image paintView() { return paintToImage (editor.view); }
    static juce::Colour light (const juce::Image& image, int i)
    {
        // Reads one pixel of light i. The lights are 17.5 pixels apart and the product is
        // truncated before 3 is added, so light 0 is read at x = 153, light 1 at 170 and light 7
        // at 275. Moving the meter in the view means changing these numbers.
        return image.getPixelAt (150 + static_cast<int> (17.5f * static_cast<float> (i)) + 3, 84);
    }
    static void pump() { dispatchPendingMessages(); }
    // Inserts one character at a time, as a keyboard does, so the field's input limit is applied
    // to each. JUCE's TextEditor reports changes through the message queue, so the processor hears
    // of the text only once pump() has run.
    void type (const juce::String& text)
    {
        for (auto c : text)
            editor.view.nameField.insertTextAtCaret (juce::String::charToString (c));
        pump();
    }
};
} // namespace

TEST_F (SendWindowTest, MeterLightsAtTheirThresholds)
{
    struct Case
    {
        float linear;
        int lit;
    };
    // 1.0 is 0 dB and lights all eight; 0.1 is -20 dB and lights three. The first light's
    // threshold is -48 dB, about 0.00398, and the factor 1.0001 puts the level just above it so
    // that float rounding cannot decide the case.
    const Case cases[]{ { 0.0f, 0 }, { std::pow (10.0f, -48.0f / 20.0f) * 1.0001f, 1 }, { 0.1f, 3 }, { 1.0f, 8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.linear);
        QFSendTestAccess::setInputLevel (processor, c.linear);
        editor.timerCallback();
        const auto image = paintView();
        for (int i = 0; i < 8; ++i)
        {
            // The first six lights are mint and the last two have colours of their own. An unlit
            // light is compared with the unlit shade of its own colour, not with one common dark
            // colour.
            const auto colour = i < 6 ? ui::pal::mint : juce::Colour (i == 6 ? 0xffffe7a0 : 0xffffb8a0);
            EXPECT_TRUE (near (light (image, i), i < c.lit ? colour : ui::unlitShade (colour))) << i;
        }
    }
    QFSendTestAccess::setInputLevel (processor, 1.0f);
    editor.timerCallback();
    savePng (paintView(), "send-window");
}

// A host that stops calling the sender (transport stopped) leaves its last level behind: the
// window shows the signal at rest once half a second of refreshes has passed without a block, and
// lit again with the next block.
TEST_F (SendWindowTest, TheSignalRestsWhenTheHostStopsCallingAndLightsWithTheNextBlock)
{
    juce::AudioBuffer<float> loud (2, 512);
    const auto play = [&] { playLoudBlock (processor, loud); };
    // Light 0 is enough to tell signal from rest, because it has the lowest threshold.
    const auto lit = [&] { return near (light (paintView(), 0), ui::pal::mint); };
    play();
    editor.timerCallback();
    ASSERT_TRUE (lit());
    constexpr int kRest = ui::HostActivity::ticksForHalfASecond (QFSendEditor::kRefreshMs);
    // The refresh above has already seen the block, so counting starts here: refreshes 1 to kRest
    // - 1 must stay lit, and the one after the loop, number kRest, must go dark.
    for (int tick = 1; tick < kRest; ++tick)
    {
        editor.timerCallback();
        ASSERT_TRUE (lit()) << "rested after " << tick << " refreshes";
    }
    editor.timerCallback();
    EXPECT_FALSE (lit());
    play();
    editor.timerCallback();
    EXPECT_TRUE (lit());
}

TEST_F (SendWindowTest, TypingRenamesAtOnceAndTheSeventeenthCharacterIsRefused)
{
    editor.view.nameField.setText ({}, false);
    type ("kick in");
    EXPECT_EQ (processor.getSendName(), "KICK IN");
    EXPECT_TRUE (processor.isUserNamed());
    // "kick in" holds 7 characters, so 9 more fit: "side mic ". The field then has 16 characters
    // with a space at the end, which cleaning trims, so the processor's name has 15.
    type ("side mic 2 xyz!!");
    EXPECT_EQ (editor.view.nameField.getText().length(), 16);
    EXPECT_EQ (processor.getSendName(), "KICK INSIDE MIC");

    editor.view.nameField.onReturnKey();
    EXPECT_EQ (editor.view.nameField.getText(), "KICK INSIDE MIC");
    // Setting the text with false sends no change notice, so the processor never hears of
    // "snare?". Losing focus then puts the processor's name back into the field.
    editor.view.nameField.setText ("snare?", false);
    editor.view.nameField.onFocusLost();
    EXPECT_EQ (editor.view.nameField.getText(), "KICK INSIDE MIC");
}

TEST_F (SendWindowTest, AHostRenameWaitsWhileTheFieldHasFocus)
{
    // Keyboard focus needs a component in a window on the desktop; the painted-only editor of the
    // other tests cannot have it.
    juce::DocumentWindow window ("QF.SEND", juce::Colours::black, 0, true);
    // Non-owned, because the fixture owns the editor and the window must not delete it.
    window.setContentNonOwned (&editor, true);
    window.setVisible (true);
    // The window system grants focus asynchronously, so the request is repeated up to 100 times
    // with 10 ms pauses, about a second or more in all.
    for (int i = 0; i < 100 && ! editor.view.nameField.hasKeyboardFocus (true); ++i)
    {
        window.toFront (true);
        editor.view.nameField.grabKeyboardFocus();
        pump();
        juce::Thread::sleep (10);
    }
    if (! editor.view.nameField.hasKeyboardFocus (true))
        FAIL() << "the name field never got keyboard focus";

    // Set without a change notice: otherwise "typing" would become a name given by the user, and
    // the track name below would be ignored.
    editor.view.nameField.setText ("typing", false);
    processor.updateTrackProperties ({ "Overheads", {} });
    editor.timerCallback();
    EXPECT_EQ (editor.view.nameField.getText(), "typing");

    // Return gives up the focus, so the next refresh is free to show the host's name that was held
    // back.
    editor.view.nameField.onReturnKey();
    pump();
    EXPECT_FALSE (editor.view.nameField.hasKeyboardFocus (true));
    editor.timerCallback();
    EXPECT_EQ (editor.view.nameField.getText(), "OVERHEADS");
    window.clearContentComponent();
}

TEST_F (SendWindowTest, ListenerStatusCountsRealReadersOfTheSlot)
{
    // Tells the status text's colour by counting pixels close to mint and to the brightened dim
    // colour in a 70 by 28 area. Callers ask for more than 10, not an exact number, because
    // smoothed glyph edges blend into the background.
    const auto status = [&]
    {
        const auto image = paintView();
        int mint = 0, dim = 0;
        for (int x = 300; x < 370; ++x)
            for (int y = 40; y < 68; ++y)
            {
                mint += near (image.getPixelAt (x, y), ui::pal::mint, 30) ? 1 : 0;
                dim += near (image.getPixelAt (x, y), ui::pal::dim.brighter (0.3f), 30) ? 1 : 0;
            }
        return std::make_pair (mint, dim);
    };
    editor.timerCallback();
    EXPECT_EQ (editor.view.listeners, 0); // no slot yet
    EXPECT_GT (status().second, 10);
    EXPECT_EQ (status().first, 0);

    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    // The first block takes the slot; a slot without readers still counts 0.
    processor.processBlock (block, midi);
    editor.timerCallback();
    EXPECT_EQ (editor.view.listeners, 0);

    keybus::Reader first (keybus::test::testRegion), second (keybus::test::testRegion);
    const keybus::ReadTiming timing{ 48000.0, 0.0f, 256, 0, false };
    float l[64], r[64];
    // A successful read is what makes a Reader count as a listener; building it, as above, is not
    // enough to be tested for.
    ASSERT_TRUE (first.read ("SEND", 64, timing, l, r));
    editor.timerCallback();
    EXPECT_EQ (editor.view.listeners, 1);
    EXPECT_GT (status().first, 10);
    ASSERT_TRUE (second.read ("SEND", 64, timing, l, r));
    editor.timerCallback();
    EXPECT_EQ (editor.view.listeners, 2);
    first.detach();
    second.detach();
    editor.timerCallback();
    EXPECT_EQ (editor.view.listeners, 0);
}

TEST_F (SendWindowTest, TheBrushedTextureIsTheSameOnEveryPaint)
{
    // Two separate paints are compared pixel by pixel; a texture drawn from fresh random numbers
    // would differ and shimmer at each refresh.
    const auto a = paintView(), b = paintView();
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y));
    EXPECT_EQ (editor.getWidth(), 380);
    EXPECT_EQ (editor.getHeight(), 132);
}

TEST_F (SendWindowTest, TheLongestNameShowsWholeAndUnscrolled)
{
    // Sixteen W's are the widest case, since W is among the widest letters and 16 is the length
    // limit.
    for (const char* name : { "KICK", "KICKDRUMOVERHEAD", "WWWWWWWWWWWWWWWW" })
    {
        SCOPED_TRACE (name);
        processor.setName (name, true);
        editor.timerCallback();
        const auto font = editor.view.nameField.getFont();
        // The left indent is subtracted twice, to keep the same margin at the right end.
        const float room =
            static_cast<float> (editor.view.nameField.getWidth() - 2 * editor.view.nameField.getLeftIndent());
        EXPECT_LE (font.getStringWidthFloat (processor.getSendName()), room);
        // Compares two truths: KICK must keep the full font size, and both 16-character names must
        // be drawn at another size.
        EXPECT_EQ (font.getHeight() == ui::SendView::kNameFontSize, std::string (name) == "KICK");
        // The first letter shows at the field's left indent: nothing scrolled out of view.
        const auto image = paintView();
        EXPECT_GT (brightestIn (image, { 158, 44, 8, 20 }).getBrightness(), 0.6f);
    }
    savePng (paintView(), "send-window-16-character-name");
}

TEST_F (SendWindowTest, EveryTextIsLegibleAndNoTwoLabelsTouch)
{
    for (const char* name : { "KICK", "KICKDRUMOVERHEAD" })
    {
        editor.view.showName (name);
        editor.timerCallback();
        // ADD_FAILURE does not stop the test, so one run lists each fault for both names.
        for (const auto& fault : legibilityFaults (paintedText (editor), 7.0f))
            ADD_FAILURE() << name << ": " << fault;
    }
}
