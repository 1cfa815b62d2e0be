#include "MessageLoop.h"

namespace juce
{
// The framework's Linux message queue (juce_events); its own plug-in wrappers drive it this way.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace lv2
{
namespace
{
constexpr int kStartTimeoutMs = 10000, kIdleSleepMs = 1;
}

MessageThread::MessageThread() : juce::Thread ("QF LV2 messages") { start(); }

MessageThread::~MessageThread()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
    stop();
}

void MessageThread::start()
{
    started.reset();
    startThread();
    started.wait (kStartTimeoutMs); // the thread is the message thread before anyone posts
}

void MessageThread::stop()
{
    signalThreadShouldExit();
    stopThread (-1);
}

void MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();
    while (! threadShouldExit())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (kIdleSleepMs);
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
} // namespace lv2
