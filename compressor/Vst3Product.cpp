// QF.8526 as VST3 hosts see it beyond its processor.
#include "vst3/Product.h"

#include "compressor/Meters.h"

const vst3::Product& vst3::product()
{
    static const Product qf8526{ "QF.8526", "Fx|Dynamics", QF8526_PLUGIN_CODE, "QF8526", qf8526Meters() };
    return qf8526;
}
