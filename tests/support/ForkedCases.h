#pragma once
// Runs a table of cases that may crash or hang the process that runs them: each case runs in a
// forked child, so that a crash or a hang fails that case alone and the table goes on. A child
// runs the cases in order, reporting each one as it starts and ends; when it dies or stops
// reporting, the case it was in fails and a new child takes up the next.

#include <functional>
#include <string>
#include <vector>

namespace testsupport
{
struct CaseFailure
{
    int index;
    std::string what;
};

/** runCase returns "" when case i passed, or what went wrong. It runs in a child process; what
    it sets up there lives as long as that child. A case silent for timeoutMs is hung. */
std::vector<CaseFailure> runForked (int count, const std::function<std::string (int)>& runCase, int timeoutMs = 20000);
/** What fn returns when it runs in a forked child ("" when the child dies): for what must be
    learnt from a plug-in without loading it into the process that forks the cases. */
std::string inChild (const std::function<std::string()>& fn);
} // namespace testsupport
