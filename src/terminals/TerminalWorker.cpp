// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalWorker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The emulation's own scroll-back: only what a resize may bring back onto
// the screen; the GUI's copy keeps the whole scroll-back.
constexpr int kOwnScrollback = 1000;
// Parsing goes on this long, or this far, before the thread looks at its
// commands again (keys typed during a flood go out promptly).
constexpr int64_t kReadSliceNs = 4'000'000;
constexpr size_t kReadSliceBytes = 1 << 20;
// While output keeps coming, a hand-over at most this often; once the
// program pauses, at once.
constexpr int64_t kHandOverNs = 8'000'000;
// The program counts as pausing when no output came for this long.
constexpr int kQuietMs = 1;
constexpr size_t kReadBuffer = 1 << 16;
// A terminal started before any view gave it a size waits this long for
// one before it parses what the program wrote: libvterm does not re-wrap,
// so a line parsed at the first size would lose its ends when the view
// then narrows the screen.
constexpr int64_t kFirstSizeNs = 500'000'000;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

TerminalWorker::TerminalWorker(int rows, int cols, int scrollbackLines, Events events)
    : m_rows(rows), m_cols(cols), m_scrollback(scrollbackLines), m_events(std::move(events))
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_thread = std::thread([this] { run(); });
}

TerminalWorker::~TerminalWorker()
{
    {
        const std::lock_guard lock(m_lock);
        m_quit = true;
    }
    wake();
    m_thread.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void TerminalWorker::wake()
{
    const uint64_t one = 1;
    // A full counter already wakes the thread.
    [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &one, sizeof one);
}

void TerminalWorker::post(Command command)
{
    {
        const std::lock_guard lock(m_lock);
        m_commands.push_back(std::move(command));
    }
    wake();
}

void TerminalWorker::attach(int fd)
{
    post([this, fd](TerminalScreen&) {
        m_readFd = fd;
        m_readable = fd >= 0;
        m_holdUntilNs = m_readable && m_resized == 0 ? nowNs() + kFirstSizeNs : 0;
    });
}

void TerminalWorker::send(std::string bytes)
{
    post([this, bytes = std::move(bytes)](TerminalScreen&) { m_output += bytes; });
}

void TerminalWorker::resize(int rows, int cols, uint64_t seq)
{
    post([this, rows, cols, seq](TerminalScreen& screen) {
        screen.resize(rows, cols);
        if (m_readFd >= 0) {
            // After the emulation: what the program draws for its new size
            // is parsed at that size.
            struct winsize size
            {
            };
            size.ws_row = static_cast<unsigned short>(screen.rows());
            size.ws_col = static_cast<unsigned short>(screen.cols());
            ::ioctl(m_readFd, TIOCSWINSZ, &size);
        }
        m_resized = seq;
        m_holdUntilNs = 0;
        m_mustHandOver = true;
    });
}

void TerminalWorker::drain(uint64_t seq)
{
    post([this, seq](TerminalScreen& screen) {
        while (m_readable && !readSome(screen)) {
        }
        m_drained = seq;
        m_mustHandOver = true;
    });
}

bool TerminalWorker::take(HandOver& into)
{
    bool wakeThread = false;
    {
        const std::lock_guard lock(m_lock);
        if (!m_waits)
            return false;
        std::swap(into, m_waiting);
        m_waits = false;
        wakeThread = m_wantsRoom;
        m_wantsRoom = false;
    }
    if (wakeThread)
        wake();
    return true;
}

void TerminalWorker::runCommands(TerminalScreen& screen)
{
    std::vector<Command> commands;
    {
        const std::lock_guard lock(m_lock);
        commands.swap(m_commands);
    }
    for (Command& c : commands)
        c(screen);
}

bool TerminalWorker::readSome(TerminalScreen& screen)
{
    static thread_local std::vector<char> buffer(kReadBuffer);
    const int64_t start = nowNs();
    size_t taken = 0;
    for (;;) {
        const ssize_t n = ::read(m_readFd, buffer.data(), buffer.size());
        if (n > 0) {
            screen.feed(buffer.data(), size_t(n));
            taken += size_t(n);
            if (taken >= kReadSliceBytes || nowNs() - start >= kReadSliceNs)
                return false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        // End of file or EIO: no process holds the terminal any more.
        m_readable = false;
        m_mustHandOver = true;
        m_events.gone();
        return true;
    }
}

void TerminalWorker::flushOutput()
{
    if (!m_readable || m_readFd < 0) {
        m_output.clear();
        return;
    }
    size_t done = 0;
    while (done < m_output.size()) {
        const ssize_t n = ::write(m_readFd, m_output.data() + done, m_output.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        done = m_output.size(); // the terminal is gone
    }
    m_output.erase(0, done);
}

bool TerminalWorker::publish(TerminalScreen& screen)
{
    {
        const std::lock_guard lock(m_lock);
        if (m_waits) {
            // The GUI has not taken the last one: it wakes this thread when it does.
            m_wantsRoom = true;
            return false;
        }
        screen.handOver(m_waiting.frame);
        m_waiting.resized = m_resized;
        m_waiting.drained = m_drained;
        m_waits = true;
    }
    m_mustHandOver = false;
    m_lastHandOverNs = nowNs();
    m_events.handedOver();
    return true;
}

void TerminalWorker::run()
{
    TerminalScreen screen(m_rows, m_cols, kOwnScrollback);
    screen.keepForHandOver(m_scrollback);
    screen.setOutput([this](const char* bytes, size_t length) { m_output.append(bytes, length); });
    screen.setBell([this] { m_events.bell(); });
    // The GUI's copy starts from the emulation's first state.
    m_mustHandOver = true;
    bool more = false; // the last read stopped with output left
    bool quiet = true; // nothing came for kQuietMs
    for (;;) {
        {
            const std::lock_guard lock(m_lock);
            if (m_quit)
                return;
        }
        runCommands(screen);
        flushOutput();
        bool waitsForRoom = false;
        if (screen.changed() || m_mustHandOver) {
            if (m_mustHandOver || quiet || nowNs() - m_lastHandOverNs >= kHandOverNs)
                waitsForRoom = !publish(screen);
        }
        // A change not handed over yet goes once the program pauses (or
        // when the GUI takes the waiting one and wakes the thread).
        const bool pending = screen.changed() && !waitsForRoom;
        int timeout = more ? 0 : pending ? kQuietMs : -1;
        if (m_holdUntilNs != 0) {
            const int64_t left = m_holdUntilNs - nowNs();
            if (left <= 0) {
                m_holdUntilNs = 0;
            } else {
                const int leftMs = int(left / 1'000'000) + 1;
                timeout = timeout < 0 ? leftMs : std::min(timeout, leftMs);
                more = false;
            }
        }
        bool held = m_holdUntilNs != 0;
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {m_readFd, 0, 0}};
        nfds_t count = 1;
        // (a held terminal is not polled for its output: a hang-up would
        // wake the thread again and again)
        if (m_readable && (!held || !m_output.empty())) {
            fds[1].events = short((held ? 0 : POLLIN) | (m_output.empty() ? 0 : POLLOUT));
            count = 2;
        }
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            return;
        quiet = ready == 0 && !more;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            uint64_t value = 0;
            [[maybe_unused]] const ssize_t n = ::read(m_wakeFd, &value, sizeof value);
        }
        if (count == 2 && (fds[1].revents & POLLOUT))
            flushOutput();
        if (held && count == 2 && (fds[1].revents & (POLLHUP | POLLERR)) != 0) {
            // The program is gone before a view sized it: what it wrote is
            // parsed now.
            m_holdUntilNs = 0;
            held = false;
        }
        if (held)
            more = false;
        else if (m_readable && (more || (count == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)))))
            more = !readSome(screen);
        else
            more = false;
    }
}
