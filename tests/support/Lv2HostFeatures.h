#pragma once
// What a small LV2 host offers a plug-in it instantiates: a URID map and, when it knows one, its
// nominal block length as an option.

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <string>

namespace testsupport
{
class Lv2HostFeatures
{
public:
    /** nominalBlock: the block length announced through the options, or 0 for none. */
    explicit Lv2HostFeatures (int nominalBlock = 0) : block (nominalBlock)
    {
        options[0] = { LV2_OPTIONS_INSTANCE, 0,     urid (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t),
                       urid (LV2_ATOM__Int), &block };
        options[1] = { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr };
        list[1] = nominalBlock > 0 ? &optionsFeature : nullptr;
    }
    Lv2HostFeatures (const Lv2HostFeatures&) = delete;
    Lv2HostFeatures& operator= (const Lv2HostFeatures&) = delete;

    LV2_URID urid (const char* uri) { return ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second; }

    /** The map the plug-in was given, for a host library that must map URIs as the host does. */
    LV2_URID_Map& uridMap() { return map; }

    /** The null-terminated feature list for instantiate. */
    const LV2_Feature* const* features() const { return list; }

private:
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map map{ this, [] (LV2_URID_Map_Handle h, const char* uri) {
                         return static_cast<Lv2HostFeatures*> (h)->urid (uri);
                     } };
    const int32_t block;
    LV2_Options_Option options[2]{};
    const LV2_Feature mapFeature{ LV2_URID__map, &map };
    const LV2_Feature optionsFeature{ LV2_OPTIONS__options, options };
    const LV2_Feature* list[3]{ &mapFeature, nullptr, nullptr };
};
} // namespace testsupport
