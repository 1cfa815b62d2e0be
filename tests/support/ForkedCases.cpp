/*
 * Runs cases in forked children and carries their results back through a pipe. A child sends one
 * frame when a case starts and one with its result when it ends, so the parent knows which case
 * was open when the frames stop. runForked then closes the pipe, reaps the child, and forks again
 * from the first case without a result. inChild is the simple form: one function, its plain text,
 * no frames and no time limit.
 */
#include "ForkedCases.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <poll.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{
namespace
{
constexpr int kLeakedStatus = 23; // LeakSanitizer's own exit status

enum Kind : int32_t
{
    kStarted,
    kEnded
};

// Header sent as raw memory, which works because both ends are the same program after fork. length
// is the number of text bytes that follow.
struct Frame
{
    int32_t kind, index, length;
};

/** Repeats step (which moves bytes from `done` on and returns how many, or -1) until size bytes
    have moved; false when it stops short. */
template <typename Step> bool allOf (size_t size, Step step)
{
    for (size_t done = 0; done < size;)
    {
        const ssize_t n = step (done);
        // A signal interrupted the call before it moved anything, so the same step is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t> (n);
    }
    return true;
}

bool writeAll (int fd, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    return allOf (size, [&] (size_t done) { return ::write (fd, bytes + done, size - done); });
}

void report (int fd, Kind kind, int index, const std::string& text)
{
    const Frame frame{ kind, index, static_cast<int32_t> (text.size()) };
    writeAll (fd, &frame, sizeof frame);
    writeAll (fd, text.data(), text.size());
}

/** Where the sanitizers run, whether LeakSanitizer finds memory the cases lost (its report goes
    to standard error); a child ends without destructors, so it would otherwise never look. */
bool leaked()
{
#if defined(__SANITIZE_ADDRESS__)
    return __lsan_do_recoverable_leak_check() != 0;
#else
    return false;
#endif
}

[[noreturn]] void child (int fd, int first, int count, const std::function<std::string (int)>& runCase)
{
    for (int i = first; i < count; ++i)
    {
        // Sent before the case runs: a crash inside runCase leaves a start without an end, and
        // that names the culprit.
        report (fd, kStarted, i, {});
        report (fd, kEnded, i, runCase (i));
    }
    ::close (fd);
    ::_exit (leaked() ? kLeakedStatus : 0); // no destructors of what the cases set up: the next child starts clean
}

/** Reads exactly size bytes, waiting at most timeoutMs for each piece; false on end or silence. */
bool readAll (int fd, void* data, size_t size, int timeoutMs)
{
    auto* bytes = static_cast<char*> (data);
    return allOf (size, [&] (size_t done) -> ssize_t
    {
        pollfd p{ fd, POLLIN, 0 };
        const int ready = ::poll (&p, 1, timeoutMs);
        // A timeout gives 0, just as end of file does, so readAll's false does not tell them
        // apart; runForked polls again to find out.
        return ready <= 0 ? ready : ::read (fd, bytes + done, size - done);
    });
}

struct Ending
{
    bool clean;
    std::string words;
};

Ending howItEnded (pid_t pid, bool silent)
{
    // A hung child would never exit by itself, so it is killed first; waitpid then returns and
    // leaves no zombie.
    if (silent)
    {
        ::kill (pid, SIGKILL);
        ::waitpid (pid, nullptr, 0);
        return { false, "hung" };
    }
    int status = 0;
    ::waitpid (pid, &status, 0);
    if (WIFSIGNALED (status))
        return { false, std::string ("crashed: ") + ::strsignal (WTERMSIG (status)) };
    return { WEXITSTATUS (status) == 0, "the process ended with status " + std::to_string (WEXITSTATUS (status)) };
}
} // namespace

std::string inChild (const std::function<std::string()>& fn)
{
    int fds[2];
    if (::pipe (fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0)
    {
        ::close (fds[0]);
        const std::string result = fn();
        writeAll (fds[1], result.data(), result.size());
        ::_exit (0);
    }
    ::close (fds[1]);
    std::string result;
    char piece[4096];
    // Reads until end of file, which comes only because the parent has closed its own write end.
    // The wait comes after reading, since a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = ::read (fds[0], piece, sizeof piece)) != 0;)
    {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.append (piece, static_cast<size_t> (n));
    }
    ::close (fds[0]);
    ::waitpid (pid, nullptr, 0);
    return result;
}

std::vector<CaseFailure> runForked (int count, const std::function<std::string (int)>& runCase, int timeoutMs)
{
    std::vector<CaseFailure> failures;
    // next is the first case without a result. With 5 cases and a crash in case 2, the first child
    // settles 0 and 1, case 2 gets the failure, and a second child starts at 3.
    for (int next = 0; next < count;)
    {
        int fds[2];
        if (::pipe (fds) != 0)
            return { { next, "no pipe" } };
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            ::close (fds[0]);
            child (fds[1], next, count, runCase);
        }
        ::close (fds[1]);
        int current = -1;
        bool silent = false;
        for (;;)
        {
            Frame frame{};
            if (! readAll (fds[0], &frame, sizeof frame, timeoutMs))
            {
                pollfd p{ fds[0], POLLIN, 0 };
                // A closed pipe makes poll return at once with a hang-up, so 0 means the child
                // still holds its end open and has gone quiet.
                silent = ::poll (&p, 1, 0) == 0; // no end of file: still running
                break;
            }
            std::string text (static_cast<size_t> (std::max (frame.length, 0)), '\0');
            if (! readAll (fds[0], text.data(), text.size(), timeoutMs))
                break;
            if (frame.kind == kStarted)
                current = frame.index;
            else
            {
                // Empty text means the case passed.
                if (! text.empty())
                    failures.push_back ({ frame.index, text });
                // No case is open between an end and the next start.
                current = -1;
                next = frame.index + 1;
            }
        }
        ::close (fds[0]);
        const Ending ending = howItEnded (pid, silent);
        // Three ways to end: inside a case, which takes the blame; between cases, which is charged
        // to the next one; or after the last case with an unclean status, such as a leak, which is
        // charged to the last case.
        if (current >= 0)
        {
            failures.push_back ({ current, ending.words });
            next = current + 1;
        }
        else if (next < count)
        {
            failures.push_back ({ next, "not started: " + ending.words });
            // Moving on even though the case never ran ensures that the loop finishes when each
            // child dies early.
            ++next;
        }
        else if (! ending.clean)
            failures.push_back ({ count - 1, "after its cases, " + ending.words + " (its report is above)" });
    }
    return failures;
}
} // namespace testsupport
