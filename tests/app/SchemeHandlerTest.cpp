// SPDX-License-Identifier: GPL-3.0-or-later
// The scheme claim against a stand-in xdg-mime on PATH that records every
// call and answers the query with what the test gives it.
#include <gtest/gtest.h>

#include <QFile>

#include "Sandbox.h"
#include "app/SchemeHandler.h"

using namespace Qt::StringLiterals;

namespace {

// Writes a shell script named xdg-mime into a sandbox folder and puts that folder first on PATH,
// so a lookup by name finds it before any installed one. The script adds its arguments to a log
// that calls() reads back, and answers a query with `current`. The destructor restores PATH, so
// each object has to be gone before the next is made.
class StandInXdgMime
{
public:
    explicit StandInXdgMime(const QByteArray& current)
        : m_bin(Sandbox::current().root() + u"/xdg-bin"_s), m_log(Sandbox::current().root() + u"/xdg-mime.log"_s),
          m_path(qgetenv("PATH"))
    {
        QFile::remove(m_log);
        const QByteArray script = "#!/bin/sh\n"
                                  "echo \"$*\" >> '"
                                  + m_log.toUtf8()
                                  + "'\n"
                                    "if [ \"$1\" = query ]; then printf '%s' '"
                                  + current + "'; fi\n";
        writeFile(m_bin + u"/xdg-mime"_s, script);
        QFile::setPermissions(m_bin + u"/xdg-mime"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", m_bin.toUtf8() + ':' + m_path);
    }
    ~StandInXdgMime() { qputenv("PATH", m_path); }
    QByteArray calls() const { return readFile(m_log); }

private:
    QString m_bin;
    QString m_log;
    QByteArray m_path;
};

TEST(SchemeHandler, ClaimsTheSchemeOnlyWhenNoHandlerIsSet)
{
    {
        StandInXdgMime xdg("");
        EXPECT_EQ(SchemeHandler::claimIfUnset(), SchemeHandler::Outcome::Claimed);
        EXPECT_EQ(xdg.calls(), "query default x-scheme-handler/quorvantel\n"
                               "default com.ostermallevinder.quorvantelai.desktop x-scheme-handler/quorvantel\n");
    }
    {
        // The query alone in the log shows that an existing handler is not replaced.
        StandInXdgMime xdg("otro-programa.desktop\n");
        EXPECT_EQ(SchemeHandler::claimIfUnset(), SchemeHandler::Outcome::AlreadySet);
        EXPECT_EQ(xdg.calls(), "query default x-scheme-handler/quorvantel\n");
    }
}

TEST(SchemeHandler, WithoutXdgMimeNothingIsClaimed)
{
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced and not extended, so an installed xdg-mime cannot be found. The check below
    // is an EXPECT, which lets the last line restore PATH even when it fails.
    qputenv("PATH", (Sandbox::current().root() + u"/vacio"_s).toUtf8());
    EXPECT_EQ(SchemeHandler::claimIfUnset(), SchemeHandler::Outcome::Failed);
    qputenv("PATH", path);
}

} // namespace
