#include "MessageLoop.h"

namespace juce
{
// The framework's Linux message queue (juce_events); its own plug-in wrappers drive it this way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace adapter
{
namespace
{
constexpr int kStartTimeoutMs = 10000;
}

MessageThread::MessageThread() : juce::Thread ("QF messages") { start(); }

// Stopped by a message it wakes for: the framework's stopDispatchLoop would refuse every message
// posted after it, the wake-up among them.
MessageThread::~MessageThread() { stop(); }

void MessageThread::start()
{
    started.reset();
    startThread();
    started.wait (kStartTimeoutMs); // the thread is the message thread before anyone posts
}

void MessageThread::stop()
{
    signalThreadShouldExit();
    juce::MessageManager::callAsync ([] {}); // wakes the thread from its wait for the next message
    stopThread (-1);
}

void MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();
    // Waits in the queue until a message comes, so that a session whose plug-ins have no window
    // costs nothing while the host does not call them.
    while (! threadShouldExit())
        juce::dispatchNextMessageOnSystemQueue (false);
}

HostDrivenLoop::HostDrivenLoop()
{
    thread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

HostDrivenLoop::~HostDrivenLoop() { thread->start(); }

void HostDrivenLoop::dispatchPending()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace adapter
