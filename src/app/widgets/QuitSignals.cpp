// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/QuitSignals.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace {

// Turns termination signals into a normal end of the event loop. A signal handler gets no object,
// so both socket ends are globals: onSignal() writes to [1], the notifier watches [0] and calls
// quitNow(). There is one pair per process, so one instance at a time can use it.
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    // write() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [] {
        char buffer[16];
        // Reads until the non-blocking socket is empty, so signals close together give one quit.
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0)
            ;
        quitNow();
    });
    struct sigaction sa
    {
    };
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

void QuitSignals::quitNow()
{
    QCoreApplication::exit(0);
}

QuitSignals::~QuitSignals()
{
    // The default action is back before the descriptors close, so onSignal() cannot write to a
    // closed one.
    struct sigaction sa
    {
    };
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}
