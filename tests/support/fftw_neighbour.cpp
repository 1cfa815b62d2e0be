// Another plug-in in the same host that uses the system's FFTW as many do: on a thread of its own
// it plans transforms of the sizes our tone response uses, runs them, destroys them and calls
// fftwf_cleanup(), over and over, with no lock of ours. Loaded into a test host beside QF.8526.
#include <fftw3.h>

#include <atomic>
#include <thread>

namespace
{
std::atomic<bool> running{ false };
std::atomic<long> cycles{ 0 };
std::thread worker;

void disturb()
{
    while (running.load())
    {
        for (const int size : { 128, 1024, 8192 })
        {
            fftwf_complex* data = fftwf_alloc_complex (static_cast<size_t> (size));
            fftwf_plan plan = fftwf_plan_dft_1d (size, data, data, FFTW_FORWARD, FFTW_ESTIMATE);
            if (plan != nullptr)
            {
                fftwf_execute (plan);
                fftwf_destroy_plan (plan);
            }
            fftwf_free (data);
        }
        fftwf_cleanup();
        cycles.fetch_add (1);
    }
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) void qf_neighbour_start()
{
    running.store (true);
    worker = std::thread (disturb);
}

/** How many plan-and-clean-up cycles the thread has made. */
extern "C" __attribute__ ((visibility ("default"))) long qf_neighbour_cycles() { return cycles.load(); }

/** Stops the thread; how many cycles it made. */
extern "C" __attribute__ ((visibility ("default"))) long qf_neighbour_stop()
{
    running.store (false);
    if (worker.joinable())
        worker.join();
    return cycles.load();
}
