// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/TerminalSession.h"

TerminalSession::TerminalSession(QObject* parent) : QObject(parent) {}

TerminalSession::~TerminalSession() = default;
