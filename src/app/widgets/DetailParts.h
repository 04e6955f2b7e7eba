// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "detail/widgets/SessionDetail.h"

class Store;
class WindowModel;

namespace DetailParts {

// What a window puts into a session's detail: its terminal area
// (TerminalWorkspaceView over the window's workspace) and the split-view
// button. The editor button and the model chip come with their own views.
SessionDetail::WindowParts make(Store& store, WindowModel& window);

} // namespace DetailParts
