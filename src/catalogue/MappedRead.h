// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

// A mapped file that shrinks while it is read (another program cuts it
// short) or whose pages the disk cannot deliver raises SIGBUS at the next
// access, which would end the whole program. While a guard lives, such a
// fault inside its range puts a page of zeros in place of the missing one
// and the read goes on: what was cut reads as zeros, which every reader of
// a mapping takes for broken data. A fault anywhere else goes to the
// handler that was there before, or ends the program as it would have.
//
// One range per thread; a nested guard covers its own range until it ends.
class MappedReadGuard
{
public:
    // `length` may run to the end of the mapping's last page.
    MappedReadGuard(const void* begin, size_t length);
    ~MappedReadGuard();
    MappedReadGuard(const MappedReadGuard&) = delete;
    MappedReadGuard& operator=(const MappedReadGuard&) = delete;

private:
    const char* m_begin;
    size_t m_length;
};
