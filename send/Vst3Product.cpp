// QF.SEND as VST3 hosts see it beyond its processor.
#include "vst3/Product.h"

const vst3::Product& vst3::product()
{
    static const Product send{ "QF.SEND", "Fx|Tools", "Qsnd", "QFSEND" };
    return send;
}
