// The library's LV2 entry points: the plug-in and its window. Every one of them is a border
// post: what a host hands over is checked here, and no exception reaches the host.
#include "Features.h"
#include "Instance.h"
#include "Product.h"
#include "Window.h"

#include "border/core/Guarded.h"
#include "border/core/HostInput.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <memory>

namespace
{
using border::guarded;
using lv2::feature;

// Gives the instance behind a handle. The cast is unchecked, so the handle must be one that
// instantiate returned and cleanup has not yet deleted.
lv2::Instance& instance (LV2_Handle handle) { return *static_cast<lv2::Instance*> (handle); }

LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    // Refused before anything is built, since the instance keeps this rate and later prepares the
    // processor with it.
    if (! border::runnableSampleRate (rate))
        return nullptr;
    // The first argument is the answer when the lambda throws, so a failed construction looks to
    // the host like any refused instantiation: a null handle.
    return guarded (nullptr,
                    [&]
                    {
                        // The map may be null. The instance is still made, with the fallback block
                        // size and every state URID 0, and then save and restore answer that a
                        // feature is lacking.
                        const auto* map = feature<LV2_URID_Map> (features, LV2_URID__map);
                        // The host holds the only pointer from here on; the cleanup callback in
                        // lv2_descriptor deletes it.
                        return new lv2::Instance (
                            rate, map, lv2::Instance::blockSizeFrom (features, map),
                            feature<lv2::InlineQueueDraw> (features, lv2::kInlineDisplayQueueDraw));
                    });
}

const void* extensionData (const char* uri)
{
    // Static, because the host keeps using the table after this call has returned. An exception in
    // either direction becomes LV2_STATE_ERR_UNKNOWN.
    static const LV2_State_Interface state{
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        { return guarded (LV2_STATE_ERR_UNKNOWN, [&] { return instance (h).save (store, handle); }); },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
            const LV2_Feature* const*)
        { return guarded (LV2_STATE_ERR_UNKNOWN, [&] { return instance (h).restore (retrieve, handle); }); },
    };
    // The mixer strip's picture, for a product that has one.
    static const lv2::InlineDisplayInterface inlineDisplay{
        [] (LV2_Handle h, uint32_t width, uint32_t maxHeight)
        {
            // The cast gives the fallback the same type as the picture's pointer; a null surface
            // means there is nothing to draw.
            return guarded (static_cast<lv2::InlineSurface*> (nullptr),
                            [&] { return instance (h).renderInline (width, maxHeight); });
        }
    };
    // Tested first, because strcmp must not be given a null pointer.
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, lv2::kInlineDisplayInterface) == 0)
        return lv2::product().inlineBars != nullptr ? &inlineDisplay : nullptr;
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

LV2UI_Handle instantiateWindow (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                                LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    // With instance access the feature's data is the plug-in's own handle, so window and plug-in
    // must share one process.
    auto* plugin = feature<lv2::Instance> (features, LV2_INSTANCE_ACCESS_URI);
    void* parent = const_cast<void*> (feature<void> (features, LV2_UI__parent));
    // The resize feature is missing from this test on purpose of use: it is handed to the window
    // as it is, null when the host offers none.
    if (plugin == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
        return nullptr; // the window is the processor's own editor, embedded in the host's
    return guarded (nullptr,
                    [&]() -> LV2UI_Handle
                    {
                        // Owned here until it is known to show, so that the early return and an
                        // exception both destroy it.
                        auto window = std::make_unique<lv2::Window> (const_cast<lv2::Instance&> (*plugin), parent,
                                                                     write, controller, widget,
                                                                     feature<LV2UI_Resize> (features, LV2_UI__resize));
                        if (! window->shown())
                            return nullptr; // no display: no window, as the host should hear
                        // Ownership passes to the host, which gives the window back through the
                        // descriptor's cleanup.
                        return window.release();
                    });
}

const void* windowExtensionData (const char* uri)
{
    static const LV2UI_Idle_Interface idle{
        [] (LV2UI_Handle h)
        {
            return guarded (1, [h] { return static_cast<lv2::Window*> (h)->idle(); }); // 1: the window is gone
        }
    };
    // The host resizing the window: it calls with the window's handle.
    static const LV2UI_Resize resize{
        nullptr,
        [] (LV2UI_Feature_Handle h, int width, int height)
        { return guarded (1, [=] { return static_cast<lv2::Window*> (h)->hostResized (width, height); }); }
    };
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idle;
    return std::strcmp (uri, LV2_UI__resize) == 0 ? &resize : nullptr;
}
} // namespace

// A host asks for index 0, 1 and so on until it gets null, so this library announces one plug-in.
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // The descriptor points into this string's bytes. Being static and built first, the string
    // outlives the descriptor.
    static const juce::String uri (lv2::product().uri);
    static const LV2_Descriptor descriptor{
        uri.toRawUTF8(),
        instantiate,
        [] (LV2_Handle h, uint32_t port, void* data) { instance (h).connect (port, data); },
        [] (LV2_Handle h) { guarded ([h] { instance (h).activate(); }); },
        [] (LV2_Handle h, uint32_t samples)
        {
            // A run that fails half-way leaves silence, not whatever the host's buffers held.
            if (! guarded (false,
                           [=]
                           {
                               // Reaching the next line is what tells success from failure: an
                               // exception yields the fallback false, and the whole run is then
                               // silenced, including pieces already written.
                               instance (h).run (samples);
                               return true;
                           }))
                instance (h).silenceOutputs (samples);
        },
        [] (LV2_Handle h) { guarded ([h] { instance (h).deactivate(); }); },
        [] (LV2_Handle h) { guarded ([h] { delete &instance (h); }); },
        extensionData,
    };
    return index == 0 ? &descriptor : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // Kept in a static of its own, because the joined string is a temporary and the descriptor
    // holds only a pointer to its characters.
    static const juce::String uri = juce::String (lv2::product().uri) + "#ui";
    static const LV2UI_Descriptor descriptor{
        uri.toRawUTF8(),
        instantiateWindow,
        [] (LV2UI_Handle h) { guarded ([h] { delete static_cast<lv2::Window*> (h); }); },
        [] (LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}, // the window reads the processor itself
        windowExtensionData,
    };
    return index == 0 ? &descriptor : nullptr;
}
