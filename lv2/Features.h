#pragma once
// Finding what a host offers in its null-terminated feature list. A feature with no URI, no data
// or a function left null is a host's bug: it counts as not offered.

#include "InlineDisplay.h"

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <type_traits>

namespace lv2
{
/** Whether a feature's functions are there to call. */
inline bool usable (const LV2_URID_Map& map) { return map.map != nullptr; }
inline bool usable (const LV2UI_Resize& resize) { return resize.ui_resize != nullptr; }
inline bool usable (const InlineQueueDraw& queue) { return queue.queueDraw != nullptr; }
template <typename Data> bool usable (const Data&) { return true; }

/** The data of the feature with this URI, or nullptr when the host offers none we can use. */
template <typename Data> const Data* feature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if ((*f)->URI != nullptr && std::strcmp ((*f)->URI, uri) == 0)
        {
            const auto* data = static_cast<const Data*> ((*f)->data);
            if constexpr (std::is_void_v<Data>)
            {
                if (data != nullptr)
                    return data;
            }
            else if (data != nullptr && usable (*data))
                return data;
        }
    return nullptr;
}
} // namespace lv2
