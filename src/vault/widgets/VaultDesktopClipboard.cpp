// SPDX-License-Identifier: GPL-3.0-or-later
#include "vault/widgets/VaultDesktopClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

VaultDesktopClipboard::VaultDesktopClipboard(QClipboard* clipboard, QObject* parent)
    : QObject(parent), m_clipboard(clipboard)
{
    connect(m_clipboard, &QClipboard::dataChanged, this, [this] {
        if (!m_writing)
            ++m_count;
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                retry();
        });
        connect(app, &QCoreApplication::aboutToQuit, this, &VaultDesktopClipboard::release);
    }
}

VaultDesktopClipboard::~VaultDesktopClipboard() = default;

VaultDesktopClipboard& VaultDesktopClipboard::instance()
{
    static auto* board = new VaultDesktopClipboard(QGuiApplication::clipboard(), qApp);
    return *board;
}

ClipboardAccess VaultDesktopClipboard::board()
{
    ClipboardAccess b;
    QPointer<VaultDesktopClipboard> self(this);
    b.writeConcealed = [self](const QString& text) {
        if (self)
            self->write(text);
    };
    b.changeCount = [self]() -> qint64 { return self ? self->changeCount() : -1; };
    b.clear = [self] {
        if (self)
            self->clear();
    };
    b.general = true;
    return b;
}

bool VaultDesktopClipboard::ownsCopy() const
{
    return m_ours && m_clipboard->mimeData(QClipboard::Clipboard) == m_ours.data();
}

qint64 VaultDesktopClipboard::changeCount() const
{
    return ownsCopy() ? m_count : -1 - m_count;
}

void VaultDesktopClipboard::write(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QString::fromLatin1(SecretClipboard::kConcealedType), QByteArray(SecretClipboard::kConcealedValue));
    m_writing = true;
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
    m_writing = false;
    m_ours = data;
    m_pending = false;
    ++m_count;
}

void VaultDesktopClipboard::clear()
{
    if (!ownsCopy()) {
        m_pending = false;
        return;
    }
    if (onWayland() && !QGuiApplication::focusWindow()) {
        m_pending = true; // refused without the focus: at the next activation
        return;
    }
    m_clipboard->clear(QClipboard::Clipboard);
    m_pending = ownsCopy();
}

void VaultDesktopClipboard::retry()
{
    if (m_pending)
        clear();
}

void VaultDesktopClipboard::release()
{
    clear();
}
