// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/Settings.h"

#include <sys/stat.h>

#include <limits>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>

#include "base/FileIO.h"
#include "base/JsonNumbers.h"
#include "base/L10n.h"
#include "base/Logging.h"
#include "base/SetAside.h"

namespace {

struct KeyName
{
    SettingKey key;
    const char* name;
};

constexpr KeyName kKeys[] = {
    {SettingKey::appearance, "appearance"},
    {SettingKey::showMenuBarIcon, "showMenuBarIcon"},
    {SettingKey::autoHideSidebarWithEditor, "autoHideSidebarWithEditor"},
    {SettingKey::newSessionBase, "newSessionBase"},
    {SettingKey::externalTerminalPath, "externalTerminalPath"},
    {SettingKey::backgroundBackup, "backgroundBackup"},
    {SettingKey::autoVersionFolders, "autoVersionFolders"},
    {SettingKey::feedbackSent, "feedbackSent"},
    {SettingKey::feedbackInstall, "feedbackInstall"},
    {SettingKey::ideMinimap, "ideMinimap"},
    {SettingKey::ideSidebarWidth, "ideSidebarWidth"},
    {SettingKey::vaultAutoLockMinutes, "vaultAutoLockMinutes"},
    {SettingKey::vaultConsentVersion, "vaultConsentVersion"},
    {SettingKey::vaultConsentDate, "vaultConsentDate"},
    {SettingKey::vaultAgentAccess, "vaultAgentAccess"},
    {SettingKey::claudeFolderBookmark, "claudeFolderBookmark"},
    {SettingKey::codexFolderBookmark, "codexFolderBookmark"},
    {SettingKey::onboarded, "onboarded"},
    {SettingKey::windowFrames, "windowFrames"},
};

const QLatin1String kDateTag("$date");

QVariant fromJson(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Range first: casting a double beyond qint64 is undefined.
        if (qAbs(d) < 9.0e15 && d == double(qint64(d)))
            return qint64(d);
        return d;
    }
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array: {
        QVariantList list;
        const QJsonArray a = v.toArray();
        for (const QJsonValue& e : a)
            list.append(fromJson(e));
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject o = v.toObject();
        if (o.size() == 1 && o.contains(kDateTag)) {
            const QDateTime dt = QDateTime::fromString(o.value(kDateTag).toString(), Qt::ISODateWithMs);
            if (dt.isValid())
                return dt;
        }
        QVariantMap m;
        for (auto it = o.begin(); it != o.end(); ++it)
            m.insert(it.key(), fromJson(it.value()));
        return m;
    }
    default:
        return {};
    }
}

QJsonValue toJson(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QDateTime:
        return QJsonObject{{kDateTag, v.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QStringList: {
        QJsonArray a;
        const QStringList l = v.toStringList();
        for (const QString& s : l)
            a.append(s);
        return a;
    }
    case QMetaType::QVariantList: {
        QJsonArray a;
        const QVariantList l = v.toList();
        for (const QVariant& e : l)
            a.append(toJson(e));
        return a;
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), toJson(it.value()));
        return o;
    }
    default:
        return QJsonValue::fromVariant(v);
    }
}

QByteArray stampOf(const QString& path)
{
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArrayLiteral("absent");
    return QByteArray::number(qint64(st.st_size)) + ':' + QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ':' + QByteArray::number(quint64(st.st_ino));
}

} // namespace

Settings::Settings(const QString& filePath, QObject* parent) : QObject(parent), m_path(filePath)
{
    // What a save cut short by a kill left beside the file.
    const QFileInfo file(m_path);
    (void)FileIO::removeStaleTemporaries(file.absolutePath(), {file.fileName()});
}

Settings::~Settings() = default;

Settings& Settings::shared()
{
    static Settings* instance = new Settings(defaultFilePath());
    return *instance;
}

QString Settings::defaultFilePath()
{
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QLatin1String("/.config");
    return config + QLatin1String("/Quorvantel AI/settings.json");
}

QString Settings::keyName(SettingKey key)
{
    for (const KeyName& k : kKeys) {
        if (k.key == key)
            return QLatin1String(k.name);
    }
    return {};
}

std::optional<SettingKey> Settings::keyFromName(const QString& name)
{
    for (const KeyName& k : kKeys) {
        if (name == QLatin1String(k.name))
            return k.key;
    }
    return std::nullopt;
}

QList<SettingKey> Settings::allKeys()
{
    QList<SettingKey> keys;
    for (const KeyName& k : kKeys)
        keys.append(k.key);
    return keys;
}

void Settings::reloadIfChangedLocked() const
{
    const QByteArray stamp = stampOf(m_path);
    if (stamp == m_stamp)
        return;
    m_stamp = stamp;
    m_values.clear();
    m_unreadable = false;
    // Missing, unreadable or no regular file (a named pipe would block
    // here until someone wrote to it): every key absent.
    const Result<QByteArray> read = FileIO::readAll(m_path);
    if (!read)
        return;
    const QByteArray& bytes = *read;
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::IllegalNumber) {
        // A number beyond a double's range costs only its own value, which
        // becomes the nearest one a double holds, not the whole file.
        error = {};
        doc = QJsonDocument::fromJson(JsonNumbers::inRange(bytes), &error);
    }
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        m_unreadable = !bytes.trimmed().isEmpty();
        return;
    }
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        m_values.insert(it.key(), fromJson(it.value()));
}

QVariant Settings::stored(SettingKey key) const
{
    QMutexLocker lock(&m_mutex);
    reloadIfChangedLocked();
    return m_values.value(keyName(key));
}

bool Settings::contains(SettingKey key) const
{
    return stored(key).isValid();
}

Result<void> Settings::storeLocked(const QString& name, const QVariant& value)
{
    if (value.isValid())
        m_values.insert(name, value);
    else
        m_values.remove(name);
    QJsonObject obj;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        obj.insert(it.key(), toJson(it.value()));
    if (m_unreadable) {
        // Never silently replace what the user may still want back: the
        // file goes aside under the name the other files of the system use.
        SetAside::move(m_path);
        m_unreadable = false;
    }
    FileIO::SaveOptions opts;
    opts.permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    auto saved = FileIO::saveAtomically(m_path, QJsonDocument(obj).toJson(QJsonDocument::Indented), opts);
    if (!saved.ok()) {
        qCWarning(lcSettings) << saved.error();
        return saved;
    }
    m_stamp = stampOf(m_path);
    return {};
}

// Outside the lock: the receivers may read the store again.
void Settings::announce(SettingKey key, const Result<void>& written)
{
    Q_EMIT changed(key);
    if (!written)
        Q_EMIT writeFailed(key, failureText(written.error()));
}

QString Settings::failureText(const QString& reason)
{
    const QString text = tr_("No se pudieron guardar los ajustes: el cambio vale hasta que cierres la app.");
    return reason.isEmpty() ? text : text + QLatin1Char(' ') + reason;
}

bool Settings::setStored(SettingKey key, const QVariant& value)
{
    Result<void> written;
    {
        QMutexLocker lock(&m_mutex);
        // Start from what is on disk now, so a change made by another
        // process in the meantime is kept.
        reloadIfChangedLocked();
        written = storeLocked(keyName(key), value);
    }
    announce(key, written);
    return written.ok();
}

bool Settings::update(SettingKey key, const std::function<QVariant(const QVariant&)>& change)
{
    Result<void> written;
    {
        QMutexLocker lock(&m_mutex);
        reloadIfChangedLocked();
        const QString name = keyName(key);
        const QVariant before = m_values.value(name);
        const QVariant after = change(before);
        if (after == before && after.typeId() == before.typeId())
            return false;
        written = storeLocked(name, after);
    }
    announce(key, written);
    return written.ok();
}

bool Settings::boolOr(SettingKey key, bool absent) const
{
    const QVariant v = stored(key);
    return v.typeId() == QMetaType::Bool ? v.toBool() : absent;
}

QString Settings::appearance() const
{
    const QString v = stored(SettingKey::appearance).toString();
    return v == QLatin1String("light") || v == QLatin1String("dark") ? v : QStringLiteral("system");
}

bool Settings::showMenuBarIcon() const
{
    return boolOr(SettingKey::showMenuBarIcon, true);
}
bool Settings::autoHideSidebarWithEditor() const
{
    return boolOr(SettingKey::autoHideSidebarWithEditor, true);
}

QString Settings::newSessionBase() const
{
    const QVariant v = stored(SettingKey::newSessionBase);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QString Settings::externalTerminalPath() const
{
    const QVariant v = stored(SettingKey::externalTerminalPath);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

bool Settings::backgroundBackup() const
{
    // Only a stored false switches the backup off.
    return boolOr(SettingKey::backgroundBackup, true);
}

QStringList Settings::autoVersionFolders() const
{
    QStringList out;
    const QVariant v = stored(SettingKey::autoVersionFolders);
    if (v.typeId() != QMetaType::QVariantList)
        return out;
    const QVariantList list = v.toList();
    for (const QVariant& e : list) {
        if (e.typeId() == QMetaType::QString)
            out.append(e.toString());
    }
    return out;
}

QList<QDateTime> Settings::feedbackSent() const
{
    const QVariant v = stored(SettingKey::feedbackSent);
    if (v.typeId() != QMetaType::QVariantList)
        return {};
    QList<QDateTime> out;
    const QVariantList list = v.toList();
    for (const QVariant& e : list) {
        if (e.typeId() != QMetaType::QDateTime)
            return {}; // not an array of dates: counts as empty
        out.append(e.toDateTime());
    }
    return out;
}

QString Settings::feedbackInstall() const
{
    const QVariant v = stored(SettingKey::feedbackInstall);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

bool Settings::ideMinimap() const
{
    return boolOr(SettingKey::ideMinimap, true);
}

double Settings::ideSidebarWidth() const
{
    const QVariant v = stored(SettingKey::ideSidebarWidth);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return v.toDouble();
    return 230.0;
}

namespace {

// A stored whole number as an int, saturated; nullopt for other types. A
// fraction is cut toward zero, as a typed integer getter would.
std::optional<qint64> storedInteger(const QVariant& v)
{
    if (v.typeId() == QMetaType::LongLong)
        return v.toLongLong();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d != d)
            return std::nullopt; // NaN
        return qint64(qBound(-1.0e15, d, 1.0e15));
    }
    return std::nullopt;
}

int saturated(qint64 n)
{
    return int(qBound(qint64(std::numeric_limits<int>::min()), n, qint64(std::numeric_limits<int>::max())));
}

} // namespace

int Settings::vaultAutoLockMinutes() const
{
    const std::optional<qint64> n = storedInteger(stored(SettingKey::vaultAutoLockMinutes));
    if (!n || *n < 1)
        return 5;
    return int(qMin<qint64>(*n, 1 << 20));
}

int Settings::vaultConsentVersion() const
{
    return saturated(storedInteger(stored(SettingKey::vaultConsentVersion)).value_or(0));
}

std::optional<QDateTime> Settings::vaultConsentDate() const
{
    const QVariant v = stored(SettingKey::vaultConsentDate);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return std::nullopt;
}

bool Settings::vaultAgentAccess() const
{
    return boolOr(SettingKey::vaultAgentAccess, false);
}
bool Settings::onboarded() const
{
    return boolOr(SettingKey::onboarded, false);
}

std::optional<QRect> Settings::windowFrame(int number) const
{
    const QVariant stored = this->stored(SettingKey::windowFrames);
    if (stored.metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    const QVariant frame = stored.toMap().value(QString::number(number));
    if (frame.metaType() != QMetaType::fromType<QVariantList>())
        return std::nullopt;
    const QVariantList values = frame.toList();
    if (values.size() != 4)
        return std::nullopt;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        if (values.at(i).metaType() != QMetaType::fromType<qint64>())
            return std::nullopt;
        const qint64 n = values.at(i).toLongLong();
        if (n < -100000 || n > 100000)
            return std::nullopt;
        v[i] = int(n);
    }
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

bool Settings::setWindowFrame(int number, const QRect& frame)
{
    QVariantMap frames;
    const QVariant stored = this->stored(SettingKey::windowFrames);
    if (stored.metaType() == QMetaType::fromType<QVariantMap>())
        frames = stored.toMap();
    frames.insert(QString::number(number),
                  QVariantList{qint64(frame.x()), qint64(frame.y()), qint64(frame.width()), qint64(frame.height())});
    return setStored(SettingKey::windowFrames, frames);
}

bool Settings::setBool(SettingKey key, bool value)
{
    return setStored(key, value);
}
bool Settings::setText(SettingKey key, const QString& value)
{
    return setStored(key, value);
}
bool Settings::setInteger(SettingKey key, qint64 value)
{
    return setStored(key, value);
}
bool Settings::setNumber(SettingKey key, double value)
{
    return setStored(key, value);
}
bool Settings::setDate(SettingKey key, const QDateTime& value)
{
    return setStored(key, value);
}

bool Settings::setTextList(SettingKey key, const QStringList& value)
{
    QVariantList list;
    for (const QString& s : value)
        list.append(s);
    return setStored(key, list);
}

bool Settings::setDates(SettingKey key, const QList<QDateTime>& value)
{
    QVariantList list;
    for (const QDateTime& d : value)
        list.append(d);
    return setStored(key, list);
}

bool Settings::addAutoVersionFolder(const QString& path)
{
    return update(SettingKey::autoVersionFolders, [&path](const QVariant& stored) {
        QVariantList list = stored.typeId() == QMetaType::QVariantList ? stored.toList() : QVariantList();
        for (const QVariant& e : list) {
            if (e.typeId() == QMetaType::QString && e.toString() == path)
                return stored;
        }
        list.append(path);
        return QVariant(list);
    });
}
