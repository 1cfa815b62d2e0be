#pragma once
// What a careless or hostile host, project file or preset can hand a plug-in, shared by the
// LV2 and VST3 tables, and the checks every case ends with.

#include "support/ForkedCases.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace hostile
{
struct Product
{
    const char* name;
    const char* lv2Binary;
    const char* vst3Binary;
    const char* stateRoot;
};

inline const Product kProducts[]{ { "QF.8526", QF8526_LV2_BINARY, QF8526_VST3_BINARY, "QF8526" },
                                  { "QF.SEND", QFSEND_LV2_BINARY, QFSEND_VST3_BINARY, "QFSEND" } };

/** A QF.SEND state naming the sender after this process, so that the tests never publish under
    a name a real QF.8526 may be listening to. */
juce::MemoryBlock ownSenderState();

/** "" when every sample is finite, else where the first is not. */
std::string finite (const std::vector<float>& samples, const char* what);

/** "" when the blob is one of ours with every parameter value finite (and within the bounds
    given, by id), else what is wrong. */
std::string sane (const void* blob, size_t size, const char* root,
                  const std::map<juce::String, std::pair<float, float>>& bounds = {});

/** Fails the test with every case that failed, named by caseName. */
void expectNone (const std::vector<testsupport::CaseFailure>& failures,
                 const std::function<std::string (int)>& caseName);
} // namespace hostile
