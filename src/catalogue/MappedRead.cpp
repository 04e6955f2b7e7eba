// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/MappedRead.h"

#include <cstdint>
#include <mutex>

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

thread_local const char* t_readingBegin = nullptr;
thread_local size_t t_readingLength = 0;
struct sigaction g_previousBusAction;
uintptr_t g_pageSize = 4096;

void onBusError(int signal, siginfo_t* info, void* context)
{
    const auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
    const auto begin = reinterpret_cast<uintptr_t>(t_readingBegin);
    if (t_readingBegin && addr >= begin && addr - begin < t_readingLength) {
        void* const page = reinterpret_cast<void*>(addr & ~(g_pageSize - 1));
        if (::mmap(page, size_t(g_pageSize), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED)
            return;
    }
    const struct sigaction& previous = g_previousBusAction;
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(signal, info, context);
        return;
    }
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(signal);
        return;
    }
    // The default action: returning repeats the fault, which now ends the
    // program with SIGBUS as before.
    struct sigaction dfl
    {
    };
    dfl.sa_handler = SIG_DFL;
    ::sigemptyset(&dfl.sa_mask);
    ::sigaction(signal, &dfl, nullptr);
}

void installBusHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_pageSize = uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action
        {
        };
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previousBusAction);
    });
}

} // namespace

MappedReadGuard::MappedReadGuard(const void* begin, size_t length) : m_begin(t_readingBegin), m_length(t_readingLength)
{
    installBusHandler();
    t_readingBegin = static_cast<const char*>(begin);
    t_readingLength = length;
}

MappedReadGuard::~MappedReadGuard()
{
    t_readingBegin = m_begin;
    t_readingLength = m_length;
}
