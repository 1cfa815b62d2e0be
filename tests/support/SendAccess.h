#pragma once
// The tests' one way into QFSendProcessor's private state: stand in for the audio thread's level.

#include "send/SendProcessor.h"

struct QFSendTestAccess
{
    static void setInputLevel (QFSendProcessor& p, float level)
    {
        p.inputLevel.store (level);
        p.processedBlocks.fetch_add (1); // as a block the audio thread processed
    }
};
