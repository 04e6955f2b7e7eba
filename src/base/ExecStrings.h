// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include <QByteArray>
#include <QStringList>

// The NUL-terminated argument or environment vector handed to execve. Built
// in full before fork, so the child allocates nothing.
class ExecStrings
{
public:
    ExecStrings() = default;
    explicit ExecStrings(const QStringList& list)
    {
        for (const QString& s : list)
            add(s.toLocal8Bit());
    }

    void add(const QByteArray& s) { m_storage.emplace_back(s.constData(), size_t(s.size())); }

    // The vector, ended by a null pointer; valid until the next add().
    char** data()
    {
        m_pointers.clear();
        for (std::string& s : m_storage)
            m_pointers.push_back(s.data());
        m_pointers.push_back(nullptr);
        return m_pointers.data();
    }

private:
    std::vector<std::string> m_storage;
    std::vector<char*> m_pointers;
};
