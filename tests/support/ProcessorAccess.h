#pragma once
// The tests' one way into QF8526Processor's private state: read what the host cannot see
// (latency parts, chunking, key reader) and stand in for the audio thread's meter writes.

#include "compressor/processor/PluginProcessor.h"

struct QF8526TestAccess
{
    static int osLatency (const QF8526Processor& p) { return p.chain.latency(); }
    static int keyBusDelay (const QF8526Processor& p) { return p.keyBusDelay; }
    static int maxChunk (const QF8526Processor& p) { return p.maxChunk; }
    static double sampleRate (const QF8526Processor& p) { return p.sampleRate; }
    static bool keyFromBus (const QF8526Processor& p) { return p.keyFromBus.load(); }
    static int64_t playPos (const QF8526Processor& p) { return p.playPos; }
    static bool playPosValid (const QF8526Processor& p) { return p.playPosValid; }
    static int toneResponseSize (const QF8526Processor& p) { return p.chain.toneResponseSize(); }
    static const char* keyName (const QF8526Processor& p) { return p.keyInput.wantedName(); }
    static const keybus::Reader& keyReader (const QF8526Processor& p) { return p.keyInput.reader(); }

    static void setMainChannels (QF8526Processor& p, int n) { p.mainChannels.store (n); }
    static void setMeters (QF8526Processor& p, int channel, float inDb, float outDb)
    {
        p.meterInDb[channel].store (inDb);
        p.meterOutDb[channel].store (outDb);
    }
};
