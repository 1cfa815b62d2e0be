/*
 * Wraps the editor window in the interfaces a VST3 host calls and translates sizes, scales and
 * lifetime between the two sides. The window exists from construction until destruction, while
 * attached() and removed() only put it on screen and take it off. Between those two calls the view
 * may also hold the host's run loop, whose timer drives the window's messages through onTimer().
 * Size requests run both ways: the host's arrive through onSize() and checkSizeConstraint(), the
 * editor's leave through the frame given to setFrame(). Calls into the window are made under the
 * message manager lock, and most are wrapped in guarded().
 */
#include "View.h"

#include "ComObject.h"

#include "adapter/EditorWindow.h"
#include "adapter/MessageLoop.h"
#include "border/WindowLimit.h"
#include "border/core/Guarded.h"

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace vst3
{
namespace
{
using namespace Steinberg;
using border::guarded;

/** Content scale factors a desktop uses; a larger one is held further to what the screens show. */
constexpr IPlugViewContentScaleSupport::ScaleFactor kMinScale = 0.5f, kMaxScale = 4.0f;
/** How often the host's run loop runs the window's messages: a frame of a 60 Hz screen. */
constexpr Linux::TimerInterval kMessageIntervalMs = 16;

// Reference counted: the destructor is private, so the view's life ends through release(). The
// timer handler is a private base because only the host's run loop needs it, and it gets it from
// this class.
class View final : public IPlugView,
                   public IPlugViewContentScaleSupport,
                   private Linux::ITimerHandler,
                   private RefCounted
{
public:
    explicit View (std::shared_ptr<Plugin> ofPlugin) : plugin (std::move (ofPlugin))
    {
        // The host sizes its window before attaching us: the editor is made now.
        const juce::MessageManagerLock lock;
        // Either callback may find the view not yet shown. The members' initial values are set
        // before this body runs, so a resize request made during construction meets a null frame
        // and is dropped.
        window = std::make_unique<adapter::EditorWindow> (
            plugin->getProcessor(), [this] (int width, int height) { askHostToResize (width, height); },
            [this] { plugin->tellHostValues(); }); // the controls follow the host's automation
    }

    tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override
    {
        if (type == nullptr)
            return kInvalidArgument;
        return std::strcmp (type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
    }

    tresult PLUGIN_API attached (void* parent, FIDString type) override
    {
        if (parent == nullptr || type == nullptr)
            return kInvalidArgument;
        // A second attach while shown is refused here, before a second timer could be registered.
        if (isPlatformTypeSupported (type) != kResultTrue || shown)
            return kResultFalse;
        return guarded (kInternalError,
                        [&]
                        {
                            // Comes before show() so that the window is opened with this thread
                            // already acting as the message thread.
                            runOnHostLoop();
                            {
                                const juce::MessageManagerLock lock;
                                window->show (parent);
                            }
                            // Set only after show(), so a resize the editor asks for while it is
                            // being opened is not passed on to the host. hide() clears it again,
                            // which lets the host retry after a failed attach.
                            shown = true;
                            if (window->getWindowHandle() != nullptr)
                                return tresult{ kResultOk };
                            hide(); // no display: the host hears so, not of a window with nothing to show
                            return tresult{ kResultFalse };
                        });
    }

    tresult PLUGIN_API removed() override
    {
        if (! shown)
            return kResultFalse;
        guarded ([this] { hide(); });
        return kResultOk;
    }

    tresult PLUGIN_API onWheel (float) override { return kResultFalse; }
    tresult PLUGIN_API onKeyDown (char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp (char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onFocus (TBool) override { return kResultFalse; }

    tresult PLUGIN_API getSize (ViewRect* size) override
    {
        if (size == nullptr)
            return kInvalidArgument;
        const juce::MessageManagerLock lock;
        *size = ViewRect (0, 0, window->getWidth(), window->getHeight());
        return kResultOk;
    }

    tresult PLUGIN_API onSize (ViewRect* newSize) override
    {
        if (newSize == nullptr)
            return kInvalidArgument;
        // Widened to 64 bits before subtracting: a rect from -2147483648 to 2147483647 is
        // 4294967295 wide, which would overflow 32 bits. It is then cut to 2147483647 for the
        // window.
        const int64 width = int64{ newSize->right } - newSize->left, height = int64{ newSize->bottom } - newSize->top;
        if (width <= 0 || height <= 0)
            return kResultFalse;
        return guarded (kInternalError,
                        [&]
                        {
                            const juce::MessageManagerLock lock;
                            const int most = std::numeric_limits<int>::max();
                            return window->hostResized (static_cast<int> (std::min<int64> (width, most)),
                                                        static_cast<int> (std::min<int64> (height, most)))
                                ? tresult{ kResultOk }
                                : tresult{ kResultFalse };
                        });
    }

    tresult PLUGIN_API setFrame (IPlugFrame* next) override
    {
        // The new frame is referenced before the old one is released, so passing the same frame
        // twice cannot drop its last reference in between. Null just lets go of the current frame.
        if (next != nullptr)
            next->addRef();
        if (frame != nullptr)
            frame->release();
        frame = next;
        return kResultOk;
    }

    tresult PLUGIN_API canResize() override
    {
        const juce::MessageManagerLock lock;
        return window->isOneSize() ? kResultFalse : kResultTrue;
    }

    tresult PLUGIN_API checkSizeConstraint (ViewRect* rect) override
    {
        if (rect == nullptr)
            return kInvalidArgument;
        return guarded (kInternalError,
                        [&]
                        {
                            const juce::MessageManagerLock lock;
                            const auto size = allowedSize (*rect);
                            *rect = placedAt (*rect, size.getWidth(), size.getHeight());
                            return tresult{ kResultOk };
                        });
    }

    tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override
    {
        if (! std::isfinite (factor) || factor <= 0.0f)
            return kInvalidArgument; // the view keeps its scale
        return guarded (kInternalError,
                        [&]
                        {
                            const juce::MessageManagerLock lock;
                            // largestScale() is at least kMinScale, so the clamp's range is valid.
                            // With a largest scale of 1.5, a factor of 3 becomes 1.5 and 0.25
                            // becomes 0.5.
                            scale = std::clamp (factor, kMinScale, largestScale());
                            window->setContentScale (scale);
                            return tresult{ kResultOk };
                        });
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        // FUnknown is reachable through several bases, so it is answered with the IPlugView
        // pointer each time, giving the host one stable identity to compare.
        if (is<FUnknown> (wanted) || is<IPlugView> (wanted))
            *obj = static_cast<IPlugView*> (this);
        else if (is<IPlugViewContentScaleSupport> (wanted))
            *obj = static_cast<IPlugViewContentScaleSupport*> (this);
        else if (is<Linux::ITimerHandler> (wanted))
            *obj = static_cast<Linux::ITimerHandler*> (this);
        else
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    ~View() override
    {
        guarded (
            [this]
            {
                // A host may release the view without calling removed(); the timer and run loop
                // must be given back before this object goes.
                if (shown)
                    hide();
                const juce::MessageManagerLock lock;
                // Destroyed here and not with the other members, so that it happens under the lock
                // and while the plug-in its callbacks use still exists.
                window.reset();
            });
        setFrame (nullptr);
    }

    /** With the host's run loop, this thread (the host's interface thread) becomes the message
        thread while the view is shown. */
    void runOnHostLoop()
    {
        if (frame == nullptr)
            return;
        runLoop = queried<Linux::IRunLoop> (frame);
        if (runLoop == nullptr)
            return;
        // Made before the timer is registered, so the first tick already finds a loop to dispatch.
        // If registration fails, both steps are undone and the view carries on without the host's
        // loop.
        loop.emplace();
        if (runLoop->registerTimer (this, kMessageIntervalMs) != kResultOk)
        {
            loop.reset();
            runLoop->release();
            runLoop = nullptr;
        }
    }

    // Undoes attached() in reverse: the window leaves the screen while this thread still runs its
    // messages, then the timer stops, and the loop is given up last. Also used after an attach
    // that got no window handle, and without a run loop it merely hides the window.
    void hide()
    {
        {
            const juce::MessageManagerLock lock;
            window->removeFromDesktop();
            window->setVisible (false);
        }
        shown = false;
        if (runLoop != nullptr)
        {
            runLoop->unregisterTimer (this);
            runLoop->release();
            runLoop = nullptr;
        }
        loop.reset(); // the plug-in's own message thread takes over again
    }

    void PLUGIN_API onTimer() override
    {
        // A tick that comes when no loop is held does nothing.
        if (loop.has_value())
            guarded ([this] { (*loop)->dispatchPending(); });
    }

    void askHostToResize (int width, int height)
    {
        if (frame == nullptr || ! shown)
            return;
        ViewRect size (0, 0, width, height);
        frame->resizeView (this, &size);
    }

    /** The size a host may give: the editor's own rules, within what the screens show. */
    juce::Rectangle<int> allowedSize (const ViewRect& asked) const
    {
        if (window->isOneSize())
            return window->getLocalBounds();
        // An inverted or empty rect gives a difference of zero or less, which the clamp below
        // raises to 1.
        const int64 width = int64{ asked.right } - asked.left, height = int64{ asked.bottom } - asked.top;
        const auto limit = window->largest();
        return { static_cast<int> (std::clamp<int64> (width, 1, limit.getWidth())),
                 static_cast<int> (std::clamp<int64> (height, 1, limit.getHeight())) };
    }

    /** A rect of the given size at the asked one's corner, moved back where its far edge would
        pass the largest coordinate. */
    static ViewRect placedAt (const ViewRect& asked, int32 width, int32 height)
    {
        constexpr int32 kLargest = std::numeric_limits<int32>::max();
        // Limiting the corner first keeps the sums below from overflowing: with left 2147483000
        // and width 1000, left becomes 2147482647 and right exactly 2147483647.
        const int32 left = std::min (asked.left, kLargest - width), top = std::min (asked.top, kLargest - height);
        return ViewRect (left, top, left + width, top + height);
    }

    /** The largest scale at which the view still fits the screens (its size now, at the scale it
        has now, tells its size at 1). */
    ScaleFactor largestScale() const
    {
        // Without a size there is nothing to divide by, so the smallest scale is the answer.
        if (window->getWidth() <= 0 || window->getHeight() <= 0)
            return kMinScale;
        const auto screens = border::largestWindow ({});
        // An 800x600 view at scale 1 on 1600x900 screens gives 1 * min(2, 1.5) = 1.5. The same
        // view at scale 2 measures 1600x1200 and gives 2 * min(1, 0.75) = 1.5 again, so repeated
        // calls do not drift.
        const float fits = scale
            * std::min (static_cast<float> (screens.getWidth()) / static_cast<float> (window->getWidth()),
                        static_cast<float> (screens.getHeight()) / static_cast<float> (window->getHeight()));
        return std::clamp (fits, kMinScale, kMaxScale);
    }

    std::shared_ptr<Plugin> plugin;
    std::unique_ptr<adapter::EditorWindow> window;
    IPlugFrame* frame = nullptr;
    // Holds a reference from a successful runOnHostLoop() until hide(). It is kept apart from the
    // frame, so the timer can still be unregistered after the host has replaced or cleared the
    // frame.
    Linux::IRunLoop* runLoop = nullptr;
    std::optional<juce::SharedResourcePointer<adapter::HostDrivenLoop>> loop;
    // The scale last given to the window. It must change together with setContentScale(), since
    // largestScale() reads the window's current size as being at this scale.
    ScaleFactor scale = 1.0f;
    bool shown = false;
};
} // namespace

IPlugView* makeView (std::shared_ptr<Plugin> plugin) { return new View (std::move (plugin)); }
} // namespace vst3
