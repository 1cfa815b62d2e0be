// The framework's VST3 and LV2 hosting, compiled only into the tests that load the built bundles,
// so that the shipped plug-ins carry no hosting code. The framework's own module file builds these
// sources with the same preamble.
#define JUCE_CORE_INCLUDE_NATIVE_HEADERS 1
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/utsname.h>
#undef KeyPress

namespace juce
{
template <typename Callback> void callOnMessageThread (Callback&& callback)
{
    if (MessageManager::getInstance()->existsAndIsLockedByCurrentThread())
    {
        callback();
        return;
    }
    WaitableEvent completionEvent;
    MessageManager::callAsync (
        [&callback, &completionEvent]
        {
            callback();
            completionEvent.signal();
        });
    completionEvent.wait();
}
} // namespace juce

// In this order: the formats use the flag cache.
#include <juce_audio_processors/utilities/juce_FlagCache.h>

#include <juce_audio_processors/format_types/juce_VST3PluginFormat.cpp>

#include <juce_audio_processors/format_types/juce_LV2PluginFormat.cpp>
