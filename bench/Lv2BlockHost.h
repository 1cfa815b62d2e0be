#pragma once
// Any LV2 plug-in on the machine, loaded through lilv as a small block host loads it: every
// control input at its default unless told otherwise, control outputs into a scratch value, atom
// ports given empty sequences, the first two audio inputs as the programme, the next two as the
// side-chain, the first two audio outputs as the result. So QF.8526 and another maker's
// compressor run under the same host in the same process.

#include "support/Lv2HostFeatures.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench
{
/** The plug-ins lilv finds: the system's and the bundles named. */
class Lv2World
{
public:
    explicit Lv2World (const std::vector<std::string>& bundleDirs);
    ~Lv2World();
    Lv2World (const Lv2World&) = delete;
    Lv2World& operator= (const Lv2World&) = delete;

    /** The plug-in of that URI, or null. */
    const LilvPlugin* plugin (const std::string& uri) const;
    LilvWorld* world() const { return w; }

private:
    LilvWorld* w;
};

/** The plug-ins on the machine and this build's QF.8526 bundle, or the one QF_BENCH_LV2_BUNDLE
    names (another build's, to compare two builds in the same run of the machine). */
const Lv2World& world();

class Lv2BlockHost
{
public:
    /** Instantiates and activates; loaded() says whether it worked. */
    Lv2BlockHost (const Lv2World& world, const std::string& uri, double rate, int nominalBlock,
                  const std::map<std::string, float>& controls = {});
    ~Lv2BlockHost();
    Lv2BlockHost (const Lv2BlockHost&) = delete;
    Lv2BlockHost& operator= (const Lv2BlockHost&) = delete;

    bool loaded() const { return instance != nullptr; }

    /** Runs n frames: inputs are up to four channels (programme L, R, side-chain L, R; null
        where absent), outputs two, each at least n long. */
    void run (const float* const* inputs, float* const* outputs, int n);

private:
    struct AtomBuffer
    {
        std::vector<uint64_t> words; // 8-byte aligned
        bool output = false;
    };

    testsupport::Lv2HostFeatures features;
    LilvInstance* instance = nullptr;
    std::vector<float> controlValues;
    std::vector<AtomBuffer> atoms;
    std::vector<uint32_t> audioIn, audioOut;
    std::vector<uint32_t> atomPorts;
    LV2_URID sequenceType = 0, chunkType = 0;
};
} // namespace bench
