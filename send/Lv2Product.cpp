// QF.SEND as LV2 hosts see it beyond its processor.
#include "lv2/Product.h"

const lv2::Product& lv2::product()
{
    static const Product send{ QF_LV2_URI, "QF.SEND.so", "UtilityPlugin", "QFSEND",
                                 [] (const juce::String&) { return PortHints{}; } };
    return send;
}
