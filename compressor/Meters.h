#pragma once
// What QF.8526's window meters show, strip by strip, as both plug-in formats publish it to hosts.

#include "adapter/Meter.h"

#include <vector>

/** Gain reduction, input and output level, gate and key signal; read after each block. Their
    symbols are their own: `outA` and `outB` are the output gain controls'. */
std::vector<adapter::Meter> qf8526Meters();
