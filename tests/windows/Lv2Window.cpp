/*
 * Plays the host's side of an LV2 UI. The constructor finds the UI descriptor in the plug-in's
 * binary, instantiates it inside the parent window and keeps the idle and resize interfaces it
 * offers. Later calls go through those pointers, and a null handle marks a window that did not
 * open. The plug-in's own size requests come back through the resize feature.
 */
#include "Lv2Window.h"

#include <lv2/instance-access/instance-access.h>

#include <dlfcn.h>

namespace testsupport
{
Lv2Window::Lv2Window (const char* binary, Lv2Plugin& plugin, unsigned long parent)
{
    void* library = ::dlopen (binary, RTLD_NOW | RTLD_LOCAL); // the plug-in's own, already loaded
    auto* descriptorOf = library != nullptr
                           ? reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (::dlsym (library, "lv2ui_descriptor"))
                           : nullptr;
    descriptor = descriptorOf != nullptr ? descriptorOf (0) : nullptr;
    if (descriptor == nullptr || plugin.handle() == nullptr)
        return;
    const LV2_Feature parentFeature{ LV2_UI__parent, reinterpret_cast<void*> (parent) };
    const LV2_Feature instanceFeature{ LV2_INSTANCE_ACCESS_URI, plugin.handle() };
    // Points at a member, not a local, so the window can still ask for a size after the
    // constructor has returned.
    const LV2_Feature resizeFeature{ LV2_UI__resize, &resize };
    // The list ends with a null pointer, which is how the UI finds its end.
    const LV2_Feature* features[]{ &parentFeature, &instanceFeature, &resizeFeature, nullptr };
    LV2UI_Widget made = nullptr;
    const auto ignoreWrites = [] (LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {};
    handle = descriptor->instantiate (descriptor, plugin.descriptor().URI, "", ignoreWrites, nullptr, &made, features);
    widget = reinterpret_cast<unsigned long> (made);
    // Null when the UI does not offer the interface, which is why idle and resizeTo test it before
    // each call.
    idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
    resizeInterface = static_cast<const LV2UI_Resize*> (descriptor->extension_data (LV2_UI__resize));
}

Lv2Window::~Lv2Window()
{
    if (handle != nullptr)
        descriptor->cleanup (handle);
}

bool Lv2Window::resizeTo (int width, int height)
{
    // LV2 returns 0 for success; no window, no resize interface and a refusal all give false.
    return handle != nullptr && resizeInterface != nullptr && resizeInterface->ui_resize (handle, width, height) == 0;
}

void Lv2Window::idle()
{
    if (handle != nullptr && idleInterface != nullptr)
        idleInterface->idle (handle);
}
} // namespace testsupport
