// Threads and mutexes: start and join, the running flag, blocking locks, stop requests and sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "Platform/Thread.h"

namespace {

using Clock = std::chrono::steady_clock;

// The cast drops the fraction, so 15.9 ms counts as 15 and a lower bound of 16 is met only after
// 16 full milliseconds.
long long ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Shared by the test and its worker, hence the atomics. It lives on the test's stack, so the
// worker must be joined before the test returns.
struct Gate {
    std::atomic<bool> open{false};
    std::atomic<int> runs{0};
};

int WaitForGate(CThread* thread)
{
    Gate* gate = static_cast<Gate*>(thread->GetArgument());
    while (!gate->open.load()) CThread::Sleep(1);
    gate->runs.fetch_add(1);
    return 0;
}

TEST(Threads, RunningFromStartUntilTheFunctionReturns)
{
    Gate gate;
    CThread thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Start(&WaitForGate, &gate));
    EXPECT_EQ(thread.GetError(), 0);
    // No race here: the worker cannot return until the gate opens on the next line.
    EXPECT_TRUE(thread.IsRunning());
    gate.open = true;
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(gate.runs.load(), 1);

    // The same object starts again, as the audio group loaders do.
    ASSERT_TRUE(thread.Start(&WaitForGate, &gate));
    // The gate is still open from the first run, so this worker passes straight through and takes
    // runs from 1 to 2.
    thread.Join();
    EXPECT_EQ(gate.runs.load(), 2);
}

struct Shared {
    CMutex mutex{"TestMutex"};
    std::atomic<bool> locked{false};
    std::atomic<bool> acquired{false};
};

int TakeLock(CThread* thread)
{
    Shared* shared = static_cast<Shared*>(thread->GetArgument());
    // EXPECT rather than ASSERT, whose bare return would not compile in a function returning int.
    EXPECT_TRUE(shared->mutex.Lock());
    // Set while the mutex is held, so it cannot turn true before the test unlocks.
    shared->acquired = true;
    shared->mutex.Unlock();
    return 0;
}

TEST(Threads, LockBlocksUntilTheHolderUnlocks)
{
    Shared shared;
    ASSERT_TRUE(shared.mutex.Lock());
    CThread thread;
    ASSERT_TRUE(thread.Start(&TakeLock, &shared));
    // Gives the worker time to reach Lock. A late start also leaves the flag false, so a slow
    // machine cannot fail the check.
    CThread::Sleep(30);
    EXPECT_FALSE(shared.acquired.load());
    // Must come before Join, or each thread would wait for the other.
    shared.mutex.Unlock();
    thread.Join();
    EXPECT_TRUE(shared.acquired.load());
}

int LoopUntilStopped(CThread* thread)
{
    std::atomic<int>* loops = static_cast<std::atomic<int>*>(thread->GetArgument());
    while (!thread->StopRequested()) {
        loops->fetch_add(1);
        CThread::Sleep(2);
    }
    return 0;
}

TEST(Threads, StopRequestEndsAPollingThread)
{
    std::atomic<int> loops{0};
    CThread* thread = new CThread;
    ASSERT_NE(thread->GetMutex(), nullptr);
    EXPECT_FALSE(thread->StopRequested());
    ASSERT_TRUE(thread->Start(&LoopUntilStopped, &loops));
    while (loops.load() == 0) CThread::Sleep(1);
    thread->RequestStop();
    // The worker polls through this pointer, so it has to finish before the delete.
    thread->Join();
    EXPECT_FALSE(thread->IsRunning());
    delete thread;
}

TEST(Threads, SleepWaitsAboutThatLong)
{
    // No wait at all: the fastest of a few tries, since a busy machine may take the processor away at any time.
    long long fastest = 1000;
    for (int attempt = 0; attempt < 5; attempt++) {
        Clock::time_point start = Clock::now();
        CThread::Sleep(0);
        CThread::Sleep(-5);
        fastest = std::min(fastest, ElapsedMs(start));
    }
    EXPECT_LT(fastest, 5);

    Clock::time_point start = Clock::now();
    CThread::Sleep(16);
    long long slept = ElapsedMs(start);
    EXPECT_GE(slept, 16);
    EXPECT_LT(slept, 500);

    // Whole seconds are valid too.
    start = Clock::now();
    // Losing the whole second would leave a wait of about 5 ms, far below the bound.
    CThread::Sleep(1005);
    EXPECT_GE(ElapsedMs(start), 1005);
}

}  // namespace
