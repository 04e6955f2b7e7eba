// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "StoreSupport.h"
#include "sidebar/Sidebar.h"
#include "store/Store.h"
#include "launch/PendingSession.h"
#include "smart/SmartRunner.h"

// A store in the sandbox home whose first (empty) rescan has finished, with
// helpers that list made-up sessions, launches and smart runs in it.
class SidebarStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_unique<Store>();
        // A fatal failure in SetUp keeps the test body from running, so no test works on a store
        // that is still scanning.
        ASSERT_TRUE(waitForRescan(*store));
    }

    static SessionInfo session(const QString& id, Source source, const QString& cwd, const QString& prompt,
                               std::optional<QDateTime> end = std::nullopt)
    {
        SessionInfo s;
        s.id = id;
        s.source = source;
        s.cwd = cwd;
        s.firstPrompt = prompt;
        s.prompts = {prompt};
        s.end = end;
        // A month back, so a session without an end looks old wherever this time stands in for it.
        s.mtime = QDateTime::currentDateTimeUtc().addDays(-30);
        s.userCount = 2;
        return s;
    }

    void list(const QList<SessionInfo>& sessions)
    {
        ScanCacheMap cache;
        // The key is made from the id alone ("a" gives "/a"), so the sessions of one call need
        // different ids.
        for (const SessionInfo& s : sessions)
            cache.insert(QLatin1Char('/') + s.id, s);
        store->setCache(cache);
    }

    PendingSession* pending(const QString& name, const QString& cwd, Source source = Source::claude)
    {
        LaunchRecord r;
        r.name = name;
        r.cwd = cwd;
        r.source = source;
        auto* p = new PendingSession(r);
        store->addPending(p);
        return p;
    }

    SmartRunner* smart(const QString& name, const QString& lastPrompt = QString())
    {
        SmartSession s;
        s.name = name;
        s.cwd = Sandbox::current().root();
        // An empty prompt means a run without turns, not a turn with an empty prompt.
        if (!lastPrompt.isEmpty()) {
            SmartTurn t;
            t.prompt = lastPrompt;
            s.turns << t;
        }
        auto* r = new SmartRunner(s);
        store->addSmart(r);
        return r;
    }

    void setOrg(const QString& id, const std::function<void(Org&)>& change)
    {
        // Starting from the stored record keeps the fields that the change leaves alone.
        Org o = store->orgFor(id);
        change(o);
        store->setOrg(id, o);
    }

    // The fixture is made anew for each test, so tests share no store.
    std::unique_ptr<Store> store;
};
