// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program entry: runs the mode that CommandLine::choose() picks for the
// argument list; without a match the windowed application starts.
namespace Main {

// Runs the program; returns the process exit status.
int main(int argc, char** argv);

} // namespace Main
