// CMutex and CThread: thin named wrappers over POSIX mutexes and threads, with a millisecond sleep.
#include "Platform/Thread.h"

#include <cerrno>
#include <cstdint>
#include <ctime>

// ---------------------------------------------------------------------------------------------------
// CMutex
// ---------------------------------------------------------------------------------------------------

CMutex::CMutex(const char*)
{
    pthread_mutex_init(&m_mutex, nullptr);
}

CMutex::~CMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

bool CMutex::Lock()
{
    return pthread_mutex_lock(&m_mutex) == 0;
}

void CMutex::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

// ---------------------------------------------------------------------------------------------------
// CThread
// ---------------------------------------------------------------------------------------------------

CThread::CThread() : m_termMutex(new CMutex("TermMutex")) {}

CThread::~CThread()
{
    Join();
    delete m_termMutex;
}

void* CThread::Trampoline(void* self)
{
    CThread* thread = static_cast<CThread*>(self);
    int result = thread->m_function(thread);
    thread->m_running.store(false);
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

bool CThread::Start(ThreadFunction function, void* argument, bool)
{
    // A thread that ended without a join still holds its resources until joined.
    Join();
    m_termMutex->Lock();
    m_stopRequest = false;
    m_termMutex->Unlock();
    m_function = function;
    m_argument = argument;
    m_running.store(true);
    m_error = pthread_create(&m_handle, nullptr, &CThread::Trampoline, this);
    if (m_error != 0) {
        m_running.store(false);
        return false;
    }
    m_joinable = true;
    return true;
}

void CThread::Join()
{
    if (!m_joinable) return;
    pthread_join(m_handle, nullptr);
    m_joinable = false;
}

void CThread::RequestStop()
{
    m_termMutex->Lock();
    m_stopRequest = true;
    m_termMutex->Unlock();
}

bool CThread::StopRequested()
{
    m_termMutex->Lock();
    bool requested = m_stopRequest;
    m_termMutex->Unlock();
    return requested;
}

// Whole seconds go into their own field, so any delay is valid; an interrupted sleep sleeps the rest.
void CThread::Sleep(int32_t milliseconds)
{
    if (milliseconds <= 0) return;
    timespec delay;
    delay.tv_sec = milliseconds / 1000;
    delay.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
}
