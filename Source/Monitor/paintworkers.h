#pragma once

#include <functional>

// A few threads that share out the pure arithmetic of one redraw (the lines of a plot, the
// column bands of its paint buffer) with the GUI thread, which takes part and returns when every
// share is done. The shares touch neither widgets nor the painter nor any lock: the caller hands
// them what they read and where they write, and waits for them.
//
// The threads are started on first use, each kept to a core of its own where the system allows,
// and wait between redraws; a run wakes those off the caller's core. With one core, or one share,
// the caller does everything itself.
class PaintWorkers
{
public:
    // Calls work(i) for i in [0, count), spread over the workers and the calling thread; returns
    // when all calls have returned. Not reentrant: one caller at a time (the GUI thread).
    static void run(int count, const std::function<void(int)> &work);
    // The name the workers' threads carry (top -H, /proc).
    static const char *threadName();
    // The cores this process may run on (Qt counts the machine's, an affinity mask aside); a run
    // wakes one worker fewer at most.
    static int usableCores();
};
