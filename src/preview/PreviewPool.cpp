// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/PreviewPool.h"

#include <QThreadPool>

QThreadPool& PreviewPool::shared()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool; // lives as long as the process: tasks may still end during exit
        p->setMaxThreadCount(2);
        p->setObjectName(QStringLiteral("preview"));
        return p;
    }();
    return *pool;
}
