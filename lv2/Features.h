#pragma once
// Finding what a host offers in its null-terminated feature list.

#include <lv2/core/lv2.h>

#include <cstring>

namespace lv2
{
/** The data of the feature with this URI, or nullptr when the host offers none. */
template <typename Data> const Data* feature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return static_cast<const Data*> ((*f)->data);
    return nullptr;
}
} // namespace lv2
