// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/AppearanceMode.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QStyle>
#include <QStyleFactory>

namespace {

using namespace Qt::StringLiterals;

// Chooses between light, dark and platform palettes and puts the result on the whole application.
// apply() stores the choice; a fixed one goes straight to usePalette, while following the desktop
// first reads the portal over the session bus and then reacts to its change signal through
// PortalWatcher. Both routes end in usePalette, and the single State record holds what was asked
// for and whether the palette in use is dark. The QApplication must exist before apply() is
// called.
const QString portalService = u"org.freedesktop.portal.Desktop"_s;
const QString portalPath = u"/org/freedesktop/portal/desktop"_s;
const QString portalSettings = u"org.freedesktop.portal.Settings"_s;
const QString appearanceNamespace = u"org.freedesktop.appearance"_s;
const QString colorSchemeKey = u"color-scheme"_s;

// The portal wraps its answer in one or two variants.
QVariant unwrap(QVariant v)
{
    // A value that is not a QDBusVariant ends the loop at once, so plain values pass through
    // unchanged. For a 1 wrapped twice, two rounds peel it and the third test fails; the bound of
    // three stops deeper nesting.
    for (int i = 0; i < 3 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
        v = v.value<QDBusVariant>().variant();
    return v;
}

// The two fields are separate because under "system" the setting stays the same while dark changes
// with the desktop.
struct State
{
    QString setting = u"system"_s;
    bool dark = false;
};

State& state()
{
    static State s;
    return s;
}

// `platform`: the desktop's own palette (an empty one resolves to it).
void usePalette(bool dark, bool platform)
{
    // Stored before the style and palette change, so code that reacts to those changes by calling
    // isDark() already gets the new value.
    state().dark = dark;
    // Setting a style makes Qt polish every widget again, so it is skipped when Fusion is already
    // in use, as on later palette changes.
    if (QApplication::style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // The platform flag counts only when dark is false.
    QApplication::setPalette(dark ? AppearanceMode::darkPalette()
                                  : (platform ? QPalette() : AppearanceMode::lightPalette()));
}

// Scheme 1 gives the dark palette, 0 the platform's own, and 2 makes both arguments false, which
// selects the light palette.
void followSystem()
{
    const int scheme = AppearanceMode::portalColorScheme();
    usePalette(scheme == 1, scheme == 0);
}

// Listens to the portal's SettingChanged while the setting follows the
// desktop.
class PortalWatcher final : public QObject
{
    Q_OBJECT

public:
    // Made on the first call and owned by qApp. The subscription then stays for the rest of the
    // run, even after a switch to a fixed palette, so the slot itself has to check the setting.
    static PortalWatcher& shared()
    {
        static auto* watcher = new PortalWatcher(qApp);
        return *watcher;
    }

public Q_SLOTS:
    void settingChanged(const QDBusMessage& message)
    {
        // The signal carries namespace, key and new value, and it fires for every portal setting.
        // The size test comes first because at() needs a valid index.
        const QList<QVariant> args = message.arguments();
        if (args.size() < 3 || args.at(0).toString() != appearanceNamespace || args.at(1).toString() != colorSchemeKey
            || state().setting != u"system"_s)
            return;
        const int scheme = unwrap(args.at(2)).toInt();
        usePalette(scheme == 1, scheme == 0);
    }

private:
    explicit PortalWatcher(QObject* parent) : QObject(parent)
    {
        // This overload takes the slot by its string signature, so the slot's name and parameter
        // type must match the SLOT text exactly; the compiler does not check it.
        QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings, u"SettingChanged"_s, this,
                                              SLOT(settingChanged(QDBusMessage)));
    }
};

} // namespace

// Blocks the calling thread until the reply comes or the time limit of 1000 ms passes. Every
// failure gives 0, so callers cannot tell it from a desktop without a preference.
int AppearanceMode::portalColorScheme()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 0;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, u"Read"_s);
    call << appearanceNamespace << colorSchemeKey;
    // A desktop without the portal answers at once with an error; a hung
    // one is not waited for long.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    // toInt gives 0 and clears ok for a value that is no number; numbers outside 0 to 2 also count
    // as no preference.
    bool ok = false;
    const int scheme = unwrap(reply.arguments().first()).toInt(&ok);
    return ok && scheme >= 0 && scheme <= 2 ? scheme : 0;
}

void AppearanceMode::apply(const QString& setting)
{
    if (setting == u"light"_s) {
        state().setting = setting;
        usePalette(false, false);
    } else if (setting == u"dark"_s) {
        state().setting = setting;
        usePalette(true, false);
    } else {
        // Stores the word itself rather than the argument, so current() gives "system" for any
        // unknown text, and the watcher's comparison with it holds.
        state().setting = u"system"_s;
        // Subscribes before the first read, so a change that comes between the two is still
        // delivered as a signal.
        PortalWatcher::shared();
        followSystem();
    }
}

QString AppearanceMode::current()
{
    return state().setting;
}

bool AppearanceMode::isDark()
{
    return state().dark;
}

QPalette AppearanceMode::lightPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
    p.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xdc));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x8e));
    p.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
    p.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
    p.setColor(QPalette::ButtonText, QColor(0x1d, 0x1d, 0x1f));
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Light, Qt::white);
    p.setColor(QPalette::Midlight, QColor(0xe3, 0xe3, 0xe3));
    p.setColor(QPalette::Mid, QColor(0xb8, 0xb8, 0xb8));
    p.setColor(QPalette::Dark, QColor(0x9f, 0x9f, 0x9f));
    p.setColor(QPalette::Shadow, QColor(0x76, 0x76, 0x76));
    p.setColor(QPalette::Highlight, QColor(0x00, 0x7a, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x00, 0x66, 0xd6));
    p.setColor(QPalette::LinkVisited, QColor(0x6e, 0x3f, 0xc9));
    // setColor without a group writes the role for all groups, so the disabled colours must come
    // after the general ones or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0xa0, 0xa0, 0xa0));
    return p;
}

// Sets the same roles as lightPalette. A role set in only one of them would fall back to the
// default palette in the other.
QPalette AppearanceMode::darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2d));
    p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xea));
    p.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    p.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xea));
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3c));
    p.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xea));
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    // The shades around Button (0x3a) run from bright to dark: Light 0x4a, Midlight 0x3e, Mid
    // 0x30, Dark 0x1a, Shadow 0x0a. Keep that order, as styles draw raised and sunken edges from
    // it.
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4c));
    p.setColor(QPalette::Midlight, QColor(0x3e, 0x3e, 0x40));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x32));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1a, 0x1c));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0a, 0x0a));
    p.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x4d, 0xa3, 0xff));
    p.setColor(QPalette::LinkVisited, QColor(0xb1, 0x8c, 0xff));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x6e, 0x6e, 0x73));
    return p;
}

#include "AppearanceMode.moc"
