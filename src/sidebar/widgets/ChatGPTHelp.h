// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Store;

// How to bring ChatGPT conversations in: ChatGPT keeps none on this
// computer, so the user exports them and imports the export here. The
// button starts the store's import (open panel, import, notice).
class ChatGPTHelp final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChatGPTHelp)

public:
    explicit ChatGPTHelp(Store& store, QWidget* parent = nullptr);

    static QString headline();
    static QString steps();
    static QString buttonText();
};
