// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "terminals/TerminalScreen.h"

// The thread of one embedded terminal: it owns the emulation
// (TerminalScreen, and libvterm inside it, which no other thread touches),
// reads the program's output from the pseudo-terminal and parses it as it
// comes, and writes the keys and bytes sent to the program, in the order
// they were sent. The GUI thread gets the screen in hand-overs (take), at
// most one waiting at a time: while one waits, the thread goes on parsing
// and the next hand-over carries everything since.
class TerminalWorker
{
public:
    struct HandOver
    {
        TerminalScreen::Frame frame;
        uint64_t resized = 0; // the last resize done before the frame
        uint64_t drained = 0; // the last drain done before the frame
    };
    // Run on the terminal's thread; they only post to the GUI thread.
    struct Events
    {
        std::function<void()> handedOver; // a hand-over waits to be taken
        std::function<void()> bell;
        std::function<void()> gone; // end of file or error on the terminal
    };
    using Command = std::function<void(TerminalScreen&)>;

    TerminalWorker(int rows, int cols, int scrollbackLines, Events events);
    // Stops the thread (commands not run yet are dropped).
    ~TerminalWorker();
    TerminalWorker(const TerminalWorker&) = delete;
    TerminalWorker& operator=(const TerminalWorker&) = delete;

    // The pseudo-terminal's master (non-blocking), open until this worker goes.
    void attach(int fd);
    // Runs `command` on the terminal's thread, after those posted before.
    void post(Command command);
    // Bytes for the program, after everything posted before.
    void send(std::string bytes);
    // Resizes the emulation, then the pseudo-terminal; the hand-overs from
    // then on carry `seq`.
    void resize(int rows, int cols, uint64_t seq);
    // Reads what the program left on the terminal, then hands over with `seq`.
    void drain(uint64_t seq);
    // The waiting hand-over, swapped with `into` (whose buffers the next
    // one reuses); false when none waits. GUI thread.
    bool take(HandOver& into);

private:
    void run();
    void wake();
    void runCommands(TerminalScreen& screen);
    // Reads and parses for a short while; false at end of file or on an error.
    bool readSome(TerminalScreen& screen);
    void flushOutput();
    // Hands the screen over unless one still waits (false then).
    bool publish(TerminalScreen& screen);

    const int m_rows;
    const int m_cols;
    const int m_scrollback;
    const Events m_events;
    int m_wakeFd = -1;

    std::mutex m_lock; // guards everything below up to the thread's own state
    std::vector<Command> m_commands;
    bool m_quit = false;
    int m_fd = -1;
    HandOver m_waiting;
    bool m_waits = false;     // m_waiting holds a hand-over not taken yet
    bool m_wantsRoom = false; // the thread has a change to hand over once one is taken

    // The thread's own state.
    std::string m_output; // bytes for the program not written yet
    int m_readFd = -1;
    bool m_readable = false;
    uint64_t m_resized = 0;
    uint64_t m_drained = 0;
    // Until then the program's first output waits in the terminal for the
    // size its view gives (0: not waiting).
    int64_t m_holdUntilNs = 0;
    bool m_mustHandOver = false; // a drain's hand-over, even without a change
    int64_t m_lastHandOverNs = 0;
    std::thread m_thread;
};
