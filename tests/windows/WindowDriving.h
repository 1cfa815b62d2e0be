#pragma once
// What the window tests share: the host's cycle they run while the windows handle their events,
// and where the compressor's controls are on its 1530 x 228 canvas.

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace testsupport
{
constexpr double kWindowTestRate = 48000.0;
constexpr int kWindowTestBlock = 512;
constexpr float kCanvasWidth = 1530.0f, kCanvasHeight = 228.0f, kPillX = 840.0f, kPillY = 180.0f;

/** How far apart two mean colours are: the sum of the channels' differences, 0..765. */
inline double colourDistance (const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::abs (a[0] - b[0]) + std::abs (a[1] - b[1]) + std::abs (a[2] - b[2]);
}

/** Runs a host's cycle for a while: each step (a window's idle call, a plug-in's block) in turn. */
inline std::function<void()> settleWith (std::vector<std::function<void()>> steps,
                                         std::chrono::milliseconds time = std::chrono::milliseconds (400))
{
    return [steps, time]
    {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end)
        {
            for (const auto& step : steps)
                step();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    };
}
} // namespace testsupport
