/*
 * Supplies the verdicts used after a case: an empty string means nothing was wrong, and other text
 * is the failure message. One check scans output samples, another parses a saved state and judges
 * its parameter values, and expectNone turns the collected failures into gtest failures. The
 * remaining function builds a sender state named after the calling process.
 */
#include "HostileInput.h"

#include "border/StateBlob.h"
#include "support/TestHelpers.h"

#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace hostile
{
juce::MemoryBlock ownSenderState()
{
    return testsupport::stateBlob ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QFSEND name=\"HOSTILE"
                                   + juce::String (::getpid()) + "\" user=\"1\"/>");
}

std::string finite (const std::vector<float>& samples, const char* what)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (! std::isfinite (samples[i]))
            return std::string (what) + ": sample " + std::to_string (i) + " is not finite";
    return {};
}

std::string sane (const void* blob, size_t size, const char* root, const std::map<juce::String, std::pair<float, float>>& bounds)
{
    const auto xml = border::readXmlBlob (blob, static_cast<int> (size), root);
    if (xml == nullptr)
        return "the next save is not a state of ours";
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        // strtod gives 0 for text without a number, which is then judged by the bounds.
        const double value = std::strtod (param->getStringAttribute ("value").toRawUTF8(), nullptr); // reads "nan" too
        const auto range = bounds.find (id);
        // NaN compares false with both limits, so it needs the isfinite test. Ids without bounds
        // need only be finite.
        if (! std::isfinite (value)
            || (range != bounds.end() && (value < range->second.first - 1e-4 || value > range->second.second + 1e-4)))
            return "the next save holds " + id.toStdString() + " = " + param->getStringAttribute ("value").toStdString();
    }
    return {};
}

void expectNone (const std::vector<testsupport::CaseFailure>& failures, const std::function<std::string (int)>& caseName)
{
    for (const auto& failure : failures)
        ADD_FAILURE() << caseName (failure.index) << ": " << failure.what;
}
} // namespace hostile
