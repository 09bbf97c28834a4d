// CMutex and CThread: thin named wrappers over POSIX mutexes and threads, with a millisecond sleep.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

// ---------------------------------------------------------------------------------------------------
// CMutex
// ---------------------------------------------------------------------------------------------------

// A default (non-recursive) mutex; the name given at construction is not kept.
class CMutex {
public:
    explicit CMutex(const char* name);
    ~CMutex();

    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;

    bool Lock();
    void Unlock();

private:
    int32_t m_unused = 0;
    pthread_mutex_t m_mutex;
};

// ---------------------------------------------------------------------------------------------------
// CThread
// ---------------------------------------------------------------------------------------------------

class CThread;

// A thread function receives its thread object and finds its argument there; its result is the thread's.
typedef int (*ThreadFunction)(CThread* thread);

class CThread {
public:
    // Clears the fields and creates the termination mutex ("TermMutex").
    CThread();
    // Waits for a thread that was started and not joined (one that already ended returns at once), then
    // destroys the termination mutex, so that the thread never outlives its object.
    ~CThread();

    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Stores function and argument, sets running and creates the thread; false (running cleared) when the
    // thread could not be created. A previous thread of this object is joined first. The flag is ignored.
    bool Start(ThreadFunction function, void* argument, bool flag = false);
    void Join();
    // The error code of the last creation, 0 on success.
    int GetError() const { return m_error; }

    // The stop request, guarded by the termination mutex: the owner sets it, the thread body polls it.
    void RequestStop();
    bool StopRequested();

    bool IsRunning() const { return m_running.load(); }
    void* GetArgument() const { return m_argument; }
    // The termination mutex, which owners may also use to guard small shared fields of the thread.
    CMutex* GetMutex() const { return m_termMutex; }

    // Suspends the calling thread for that many milliseconds; 0 or less returns at once.
    static void Sleep(int32_t milliseconds);

private:
    static void* Trampoline(void* self);

    pthread_t m_handle{};
    int m_error = 0;
    bool m_stopRequest = false;
    std::atomic<bool> m_running{false};
    void* m_argument = nullptr;
    ThreadFunction m_function = nullptr;
    CMutex* m_termMutex = nullptr;
    bool m_joinable = false;
};
