// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cerrno>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <QtGlobal>

// A file descriptor owned by one scope: closed when the holder goes, or
// earlier with reset(). Neither copied nor moved, so no descriptor is ever
// closed twice.
struct UniqueFd
{
    int fd = -1;

    UniqueFd() = default;
    explicit UniqueFd(int f) : fd(f) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    void reset()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

// A pipe whose two ends close on exec; false (errno set) when none could be
// made.
inline bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd)
{
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0)
        return false;
    readEnd.fd = p[0];
    writeEnd.fd = p[1];
    return true;
}

// Writes all of `data`, going on after short writes and interruptions;
// false when a write failed. Async-signal-safe: also for a forked child
// before exec.
inline bool writeAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Milliseconds on the monotonic clock, for deadlines that a change of the
// wall clock must not move.
inline qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
