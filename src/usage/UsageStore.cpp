// SPDX-License-Identifier: GPL-3.0-or-later
#include "usage/UsageStore.h"

#include <cmath>

#include <QCoreApplication>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Futures.h"
#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "usage/ClaudeLimits.h"
#include "usage/UsageKeys.h"
#include "usage/UsageReader.h"

namespace {

constexpr qint64 kThrottleSeconds = 20;
constexpr double kWarnPercent = 85;

QString resetText(const UsageLimit& limit)
{
    if (!limit.resetsAt)
        return {};
    const QLocale locale;
    const QDateTime at = limit.resetsAt->toLocalTime();
    const QString date = locale.toString(at.date(), QStringLiteral("d MMM yyyy"));
    const QString time = locale.toString(at.time(), QLocale::ShortFormat);
    return tr_("Se renueva: %1").arg(date + QLatin1String(", ") + time);
}

} // namespace

QString windowName(int minutes)
{
    if (minutes >= 40000)
        return tr_("Límite mensual");
    if (minutes >= 10000)
        return tr_("Límite semanal");
    if (minutes < 1440)
        return tr_("Límite de %1 horas").arg(minutes / 60);
    return tr_("Límite diario");
}

UsageStore::UsageStore(QObject* parent)
    : QObject(parent), m_reader(std::make_shared<UsageReader>()), m_clock([] { return QDateTime::currentDateTime(); })
{
    m_worker.setMaxThreadCount(1);
}

UsageStore::~UsageStore()
{
    m_worker.waitForDone();
}

UsageStore& UsageStore::shared()
{
    // Made once, whichever thread comes first; never destroyed, so a walk
    // still running at exit has a store to hand back to.
    static UsageStore* const store = [] {
        auto* s = new UsageStore;
        // It belongs to the main thread, whichever thread made it.
        if (QCoreApplication* app = QCoreApplication::instance())
            s->moveToThread(app->thread());
        return s;
    }();
    return *store;
}

void UsageStore::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void UsageStore::refresh(bool force)
{
    if (m_loading)
        return;
    if (!force && m_snapshot.updated && m_snapshot.updated->secsTo(m_clock()) < kThrottleSeconds)
        return;
    m_loading = true;
    emit loadingChanged(true);
    const QString claudeRoot = Paths::claudeDir() + QLatin1String("/projects");
    const QString codexRoot = Paths::codexDir() + QLatin1String("/sessions");
    const QDateTime now = m_clock();
    const std::shared_ptr<UsageReader> reader = m_reader;
    // Handed back to the main thread; dropped when the store is gone.
    Futures::whenDone(QtConcurrent::run(&m_worker,
                                        [reader, claudeRoot, codexRoot, now] {
                                            UsageSnapshot snapshot = reader->read(claudeRoot, codexRoot, now);
                                            snapshot.buildIndex();
                                            return snapshot;
                                        }),
                      this, [this](UsageSnapshot snapshot) { finish(std::move(snapshot)); });
}

void UsageStore::finish(UsageSnapshot snapshot)
{
    snapshot.claudeLimits = ClaudeLimits::read(ClaudeLimits::captureFile(), m_clock());
    m_snapshot = std::move(snapshot);
    emit snapshotChanged();
    m_loading = false;
    emit loadingChanged(false);
}

QString UsageStore::warningKey(Family family, const UsageLimit& limit)
{
    return familyRawValue(family) + QLatin1Char('-') + QString::number(limit.windowMinutes) + QLatin1Char('-')
           + (limit.resetsAt ? secondsText(*limit.resetsAt) : secondsText(0.0));
}

std::optional<UsageStore::Warning> UsageStore::nextWarning() const
{
    const std::pair<Family, const QList<UsageLimit>*> families[] = {
        {Family::claude, &m_snapshot.claudeLimits},
        {Family::openai, &m_snapshot.codexLimits},
    };
    for (const auto& [family, readings] : families) {
        for (const UsageLimit& limit : *readings) {
            if (limit.usedPercent < kWarnPercent)
                continue;
            const QString key = warningKey(family, limit);
            if (m_warned.contains(key))
                continue;
            const QString tool = family == Family::claude ? QStringLiteral("Claude") : QStringLiteral("ChatGPT");
            const QString main = tr_("¡%1 casi se acaba! %2: %3 % usado.")
                                     .arg(tool, windowName(limit.windowMinutes))
                                     .arg(qint64(std::round(limit.usedPercent)));
            return Warning{key, main + QLatin1Char(' ') + resetText(limit)};
        }
    }
    return std::nullopt;
}

void UsageStore::markWarned(const QString& key)
{
    m_warned.insert(key);
}

std::optional<QString> UsageStore::newWarning()
{
    std::optional<Warning> warning = nextWarning();
    if (!warning)
        return std::nullopt;
    markWarned(warning->key);
    return std::move(warning->text);
}
