/*
 * Wraps the framework's view so that host calls pass through it on the way in, and the framework's
 * resize requests pass through a substitute frame on the way out. Sizes are measured, cut to the
 * screen limit and moved to the origin before the framework sees them; scale factors are clamped
 * against the view's present size. That clamp depends on the last accepted scale, which is
 * therefore kept in step with the framework. The wrapper owns the substitute frame and must detach
 * it from the framework before it goes.
 */
#include "GuardedView.h"

#include "ComObject.h"

#include "border/core/Guarded.h"
#include "border/OwnXErrors.h"
#include "border/WindowLimit.h"

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace vst3
{
namespace
{
using namespace Steinberg;
using border::guarded;

/** Content scale factors a desktop uses; a larger one is held further to what the screens show. */
constexpr IPlugViewContentScaleSupport::ScaleFactor kMinScale = 0.5f, kMaxScale = 4.0f;

/** The host's frame as the framework's view sees it: resize requests name our view. */
class FrameOfGuardedView final : public IPlugFrame
{
public:
    // Takes no reference on the host's frame, so that frame must stay alive until the host sets
    // another one or null.
    FrameOfGuardedView (IPlugView& ourView, IPlugFrame& hostFrame) : view (ourView), host (hostFrame) {}

    // The framework's view argument is dropped. The size goes out uncut, since the limit is
    // applied when the host comes back with onSize.
    tresult PLUGIN_API resizeView (IPlugView*, ViewRect* newSize) override
    {
        return newSize == nullptr ? kInvalidArgument : host.resizeView (&view, newSize);
    }

    // The host's run loop and whatever else the framework asks of the frame is the host's own.
    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (is<FUnknown> (wanted) || is<IPlugFrame> (wanted))
        {
            *obj = static_cast<IPlugFrame*> (this);
            // No addRef is needed for the pointer handed out, as the count here is fixed and the
            // owning view decides the lifetime.
            return kResultOk;
        }
        return host.queryInterface (wanted, obj);
    }
    // Owned by the view, which outlives the framework's use of it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    IPlugView& view;
    IPlugFrame& host;
};

// Both interface bases bring their own FUnknown, but one pair of addRef and release overrides
// serves them, so references taken through either land in the same count.
class GuardedView final : public IPlugView, public IPlugViewContentScaleSupport, private RefCounted
{
public:
    explicit GuardedView (IPlugView* framework)
        : inner (framework), innerScale (queried<IPlugViewContentScaleSupport> (framework))
    {
    }

    tresult PLUGIN_API isPlatformTypeSupported (FIDString type) override
    {
        return type == nullptr ? kInvalidArgument : call ([&] { return inner->isPlatformTypeSupported (type); });
    }
    tresult PLUGIN_API attached (void* parent, FIDString type) override
    {
        if (parent == nullptr || type == nullptr)
            return kInvalidArgument;
        return call (
            [&]
            {
                const tresult result = inner->attached (parent, type);
                border::keepOwnXErrors(); // the host may destroy the parent before it removes us
                return result;
            });
    }
    tresult PLUGIN_API removed() override
    {
        return call ([&] { return inner->removed(); });
    }
    tresult PLUGIN_API onWheel (float distance) override
    {
        // NaN and infinities are refused here, so the framework only sees finite distances.
        return std::isfinite (distance) ? call ([&] { return inner->onWheel (distance); }) : kInvalidArgument;
    }
    tresult PLUGIN_API onKeyDown (char16 key, int16 keyCode, int16 modifiers) override
    {
        return call ([&] { return inner->onKeyDown (key, keyCode, modifiers); });
    }
    tresult PLUGIN_API onKeyUp (char16 key, int16 keyCode, int16 modifiers) override
    {
        return call ([&] { return inner->onKeyUp (key, keyCode, modifiers); });
    }
    tresult PLUGIN_API getSize (ViewRect* size) override
    {
        return size == nullptr ? kInvalidArgument : call ([&] { return inner->getSize (size); });
    }
    tresult PLUGIN_API onSize (ViewRect* newSize) override
    {
        if (newSize == nullptr)
            return kInvalidArgument;
        return call (
            [&]
            {
                // The framework gets a local copy and the host's rect stays as it was. If the
                // limit is 3840 by 2160, a request of (100, 50, 5100, 1050) is 5000 by 1000 and
                // arrives as (0, 0, 3840, 1000).
                ViewRect bounded;
                if (! boundedSize (*newSize, bounded))
                    return tresult{ kResultFalse };
                return inner->onSize (&bounded);
            });
    }
    tresult PLUGIN_API onFocus (TBool state) override
    {
        return call ([&] { return inner->onFocus (state); });
    }
    tresult PLUGIN_API setFrame (IPlugFrame* hostFrame) override
    {
        return call (
            [&]
            {
                // The framework is given the new frame before the old one is destroyed by the
                // move, so it is not left pointing at a dead frame in between. A null host frame
                // is passed on as null.
                auto next = hostFrame != nullptr ? std::make_unique<FrameOfGuardedView> (*this, *hostFrame) : nullptr;
                const tresult result = inner->setFrame (next.get());
                frame = std::move (next);
                return result;
            });
    }
    tresult PLUGIN_API canResize() override
    {
        return call ([&] { return inner->canResize(); });
    }
    tresult PLUGIN_API checkSizeConstraint (ViewRect* rect) override
    {
        if (rect == nullptr)
            return kInvalidArgument;
        return call (
            [&]
            {
                ViewRect bounded;
                if (! boundedSize (*rect, bounded))
                    return tresult{ kResultFalse };
                // The framework may change the size at the origin; only its width and height are
                // carried back to the host's corner. Asked for (100, 50, 900, 650), it sees (0, 0,
                // 800, 600), and if it answers 800 by 500 the host reads (100, 50, 900, 550). On
                // any other result the host's rect is left alone.
                const tresult result = inner->checkSizeConstraint (&bounded);
                if (result == kResultOk)
                    *rect = placedAt (*rect, bounded.getWidth(), bounded.getHeight());
                return result;
            });
    }

    tresult PLUGIN_API setContentScaleFactor (ScaleFactor factor) override
    {
        if (innerScale == nullptr)
            return kNotImplemented;
        // The finite test is needed beside the sign test, because NaN compares false with
        // everything and would slip through both this comparison and the clamp.
        if (! std::isfinite (factor) || factor <= 0.0f)
            return kInvalidArgument; // the view keeps its scale
        return call (
            [&]
            {
                // std::clamp needs its lower bound not to exceed the upper one; largestScale keeps
                // that by never returning less than kMinScale.
                const ScaleFactor held = std::clamp (factor, kMinScale, largestScale());
                const tresult result = innerScale->setContentScaleFactor (held);
                if (result == kResultOk)
                    scale = held;
                return result;
            });
    }

    tresult PLUGIN_API queryInterface (const TUID wanted, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        // FUnknown is always answered through the IPlugView base, so a host comparing identities
        // gets one pointer. The scale interface is offered only when the framework's view has it.
        if (is<FUnknown> (wanted) || is<IPlugView> (wanted))
            *obj = static_cast<IPlugView*> (this);
        else if (is<IPlugViewContentScaleSupport> (wanted) && innerScale != nullptr)
            *obj = static_cast<IPlugViewContentScaleSupport*> (this);
        else
            return kNoInterface;
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    // The frame is a member and dies after this body, so the framework must let go of it first,
    // while inner is still held. The two references are given back after that.
    ~GuardedView() override
    {
        if (frame != nullptr)
            guarded ([&] { inner->setFrame (nullptr); });
        if (innerScale != nullptr)
            innerScale->release();
        inner->release();
    }

    // Has no null test for inner, unlike the scale interface. The size helpers below call the
    // framework directly, so they are to be used only inside a lambda passed to this.
    template <typename Call> tresult call (Call&& forward) { return guarded (tresult{ kInternalError }, forward); }

    /** The largest scale at which the view still fits the screens (its size now, at the scale it
        has now, tells its size at 1). */
    ScaleFactor largestScale()
    {
        ViewRect now;
        // Without a usable size there is nothing to scale from, so the limit drops to kMinScale
        // and the caller's clamp then yields 0.5 for whatever was asked.
        if (inner->getSize (&now) != kResultOk || now.getWidth() <= 0 || now.getHeight() <= 0)
            return kMinScale;
        const auto screens = border::largestWindow ({});
        // The tighter axis decides. At scale 2 with a view of 1600 by 1000 and screens of 1920 by
        // 1080, the ratios are 1.2 and 1.08, so the view fits up to 2.16.
        const float fits = scale
            * std::min (static_cast<float> (screens.getWidth()) / static_cast<float> (now.getWidth()),
                        static_cast<float> (screens.getHeight()) / static_cast<float> (now.getHeight()));
        return std::clamp (fits, kMinScale, kMaxScale);
    }

    /** The size a host asks for, at the origin and within what a screen can show; false when it
        is no size at all. */
    bool boundedSize (const ViewRect& asked, ViewRect& bounded)
    {
        // Worked out in 64 bits because the edges are 32-bit and may lie at opposite ends of the
        // range, where their difference would overflow. The cut to the limit below brings it back
        // into int32.
        const int64 width = int64{ asked.right } - asked.left, height = int64{ asked.bottom } - asked.top;
        if (width <= 0 || height <= 0)
            return false;
        ViewRect now;
        const auto own = inner->getSize (&now) == kResultOk ? juce::Rectangle<int> (now.getWidth(), now.getHeight())
                                                            : juce::Rectangle<int>();
        const auto limit = border::largestWindow (own);
        bounded = ViewRect (0, 0, static_cast<int32> (std::min<int64> (width, limit.getWidth())),
                            static_cast<int32> (std::min<int64> (height, limit.getHeight())));
        return true;
    }

    /** A rect of the given size at the asked one's corner, moved back where its far edge would
        pass the largest coordinate. */
    static ViewRect placedAt (const ViewRect& asked, int32 width, int32 height)
    {
        constexpr int32 kLargest = std::numeric_limits<int32>::max();
        // With a width of 800 and a left edge of 2147483600, left becomes 2147482847 and the right
        // edge lands exactly on 2147483647.
        const int32 left = std::min (asked.left, kLargest - width), top = std::min (asked.top, kLargest - height);
        return ViewRect (left, top, left + width, top + height);
    }

    IPlugView* const inner;
    IPlugViewContentScaleSupport* const innerScale;
    std::unique_ptr<FrameOfGuardedView> frame;
    // largestScale multiplies by this, so a factor the framework refused must not be stored.
    ScaleFactor scale = 1.0f; // the last one the framework took
};
} // namespace

// The framework's view must not be null: it is used and released without a test.
IPlugView* guardView (IPlugView* framework) { return new GuardedView (framework); }
} // namespace vst3
