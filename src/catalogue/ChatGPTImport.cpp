// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalogue/ChatGPTImport.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>
#include <QUuid>

#include "base/FileIO.h"
#include "base/L10n.h"
#include "base/Text.h"
#include "catalogue/Paths.h"
#include "catalogue/Unzip.h"

namespace ondemand = simdjson::ondemand;

namespace {

// Nesting deeper than this is refused as invalid, so a hostile export
// cannot exhaust the stack of the validating walk.
constexpr int kMaxDepth = 1024;

QString zipFailure()
{
    return tr_("No se pudo abrir el .zip. Descomprímelo y elige el archivo conversations.json.");
}

QString noConversations()
{
    return tr_(
        "No encontré conversaciones. Asegúrate de elegir la exportación de ChatGPT (el .zip o conversations.json).");
}

// The entries of an export that hold conversations: "conversations.json",
// "conversations-000.json", "export/conversations.json", but not
// "shared_conversations.json".
bool isConversationsEntry(const QString& name)
{
    if (!name.endsWith(QLatin1String(".json")))
        return false;
    return name.mid(name.lastIndexOf(u'/') + 1).startsWith(QLatin1String("conversations"));
}

int hexValue(char c)
{
    return Text::hexDigit(char32_t(static_cast<unsigned char>(c)));
}

// The four hex digits of a \u escape at `p`, or -1.
int hex4(const char* p)
{
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hexValue(p[i]);
        if (h < 0)
            return -1;
        v = v * 16 + h;
    }
    return v;
}

// Checks the escapes of a string in place, from just after its opening
// quote, without unescaping it into the parser's string buffer: a validation
// pass that unescaped every string would hold a second copy of nearly the
// whole export. The parser's first stage has already checked UTF-8, raw
// control characters and that the string is closed; the document is padded,
// so looking a few bytes ahead never leaves the buffer.
bool validEscapes(const char* p)
{
    for (;;) {
        const char c = *p;
        if (c == '"')
            return true;
        if (c != '\\') {
            ++p;
            continue;
        }
        const char e = p[1];
        if (e == 'u') {
            const int unit = hex4(p + 2);
            if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // A high surrogate must be followed by an escaped low one.
                if (p[6] != '\\' || p[7] != 'u')
                    return false;
                const int low = hex4(p + 8);
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
                p += 12;
            } else {
                p += 6;
            }
        } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't') {
            p += 2;
        } else {
            return false;
        }
    }
}

// A number of the export that is well formed but beyond the range of a
// double (1e999): where it stands in the export's bytes, and its sign.
struct Overflow
{
    const char* at;
    size_t size;
    bool negative;
};

// True when `token` is one JSON number, by the grammar of RFC 8259.
bool wellFormedNumber(std::string_view token)
{
    size_t i = 0;
    const size_t n = token.size();
    auto digits = [&] {
        const size_t from = i;
        while (i < n && token[i] >= '0' && token[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < n && token[i] == '-')
        ++i;
    if (i < n && token[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && token[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

// Walks one value completely so that every token is checked: the on-demand
// parser only validates what it is asked to read. Numbers beyond the range
// of a double are noted in `overflows`, in document order, instead of
// failing the export: one such field must not lose every conversation.
bool validValue(ondemand::value value, int depth, std::vector<Overflow>& overflows)
{
    if (depth > kMaxDepth)
        return false;
    ondemand::json_type type;
    if (value.type().get(type))
        return false;
    switch (type) {
    case ondemand::json_type::object: {
        ondemand::object object;
        if (value.get_object().get(object))
            return false;
        for (auto result : object) {
            ondemand::field field;
            if (std::move(result).get(field) || !validEscapes(field.key().raw()))
                return false;
            if (!validValue(field.value(), depth + 1, overflows))
                return false;
        }
        return true;
    }
    case ondemand::json_type::array: {
        ondemand::array array;
        if (value.get_array().get(array))
            return false;
        for (auto element : array) {
            ondemand::value inner;
            if (element.get(inner) || !validValue(inner, depth + 1, overflows))
                return false;
        }
        return true;
    }
    case ondemand::json_type::string: {
        ondemand::raw_json_string raw;
        return !value.get_raw_json_string().get(raw) && validEscapes(raw.raw());
    }
    case ondemand::json_type::number: {
        // Any well-formed number counts, also integers beyond 64 bits and
        // numbers beyond the range of a double.
        double d = 0;
        if (!value.get_double().get(d))
            return true;
        std::string_view token = value.raw_json_token();
        while (!token.empty()
               && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r'))
            token.remove_suffix(1);
        if (!wellFormedNumber(token))
            return false;
        overflows.push_back({token.data(), token.size(), token.front() == '-'});
        return true;
    }
    case ondemand::json_type::boolean: {
        bool b = false;
        return !value.get_bool().get(b);
    }
    case ondemand::json_type::null: {
        bool isNull = false;
        return !value.is_null().get(isNull) && isNull;
    }
    }
    return false;
}

// True when the whole document is valid JSON whose top level is an array of
// objects.
bool validExport(ondemand::parser& parser, simdjson::padded_string_view json, std::vector<Overflow>& overflows)
{
    ondemand::document doc;
    if (parser.iterate(json).get(doc))
        return false;
    ondemand::array array;
    if (doc.get_array().get(array))
        return false;
    for (auto element : array) {
        ondemand::value value;
        if (element.get(value))
            return false;
        ondemand::json_type type;
        if (value.type().get(type) || type != ondemand::json_type::object || !validValue(value, 1, overflows))
            return false;
    }
    // Nothing may follow the array.
    const char* location = nullptr;
    return doc.current_location().get(location) == simdjson::OUT_OF_BOUNDS;
}

// What the import uses of one conversation object.
struct Conversation
{
    std::optional<QString> id;
    bool hasMapping = false;
};

Conversation inspect(ondemand::object& object)
{
    bool hasConversationId = false;
    std::optional<QString> conversationId;
    bool hasId = false;
    std::optional<QString> id;
    Conversation c;
    for (auto field : object) {
        std::string_view key;
        if (field.unescaped_key().get(key))
            continue;
        const bool isConversationId = key == "conversation_id";
        if (key == "mapping") {
            c.hasMapping = true;
        } else if (isConversationId || key == "id") {
            std::optional<QString> text;
            ondemand::value value;
            ondemand::json_type type;
            std::string_view s;
            if (!field.value().get(value) && !value.type().get(type) && type == ondemand::json_type::string
                && !value.get_string().get(s))
                text = QString::fromUtf8(s.data(), qsizetype(s.size()));
            // A key given twice counts with its last value.
            (isConversationId ? hasConversationId : hasId) = true;
            (isConversationId ? conversationId : id) = text;
        }
    }
    // A "conversation_id" that is present but not text is not replaced by "id".
    c.id = hasConversationId ? conversationId : hasId ? id : std::nullopt;
    return c;
}

// Writes `bytes` unless the file already holds exactly them. Fine when the
// conversation is in the archive afterwards.
Result<void> store(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (info.isFile() && info.size() == bytes.size()) {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
            return {};
    }
    return FileIO::saveAtomically(path, bytes);
}

// Stores the conversations of one import on a few threads: every atomic
// write ends with a flush to disk, and those flushes are what a first import
// of thousands of conversations waits for. At most kInFlight conversations
// are queued at once, so memory stays bounded; a second conversation with
// the same file name waits until the earlier writes are done, so the later
// one wins as it would in order.
class Writer
{
public:
    Writer() : m_slots(kInFlight) { m_pool.setMaxThreadCount(kThreads); }
    ~Writer() { m_pool.waitForDone(); }
    Q_DISABLE_COPY_MOVE(Writer)

    void add(const QString& path, QByteArray bytes)
    {
        if (m_paths.contains(path))
            m_pool.waitForDone();
        m_paths.insert(path);
        m_slots.acquire();
        m_pool.start([this, path, bytes = std::move(bytes)] {
            const Result<void> stored = store(path, bytes);
            if (stored) {
                ++m_stored;
            } else {
                ++m_failed;
                QMutexLocker lock(&m_mutex);
                m_noSpace = m_noSpace || FileIO::isNoSpace(stored.failure());
                if (m_firstFailure.isEmpty())
                    m_firstFailure = stored.error();
            }
            m_slots.release();
        });
    }

    // The conversations now in the archive, and those that could not be
    // written.
    int finish()
    {
        m_pool.waitForDone();
        return m_stored;
    }
    int failed() const { return m_failed; }
    // Why they could not: the disk is full, else the first write's error.
    QString failure() const
    {
        QMutexLocker lock(&m_mutex);
        return m_noSpace ? FileIO::noSpaceReason() : m_firstFailure;
    }

private:
    static constexpr int kThreads = 8;
    static constexpr int kInFlight = 32;
    QThreadPool m_pool;
    QSemaphore m_slots;
    QSet<QString> m_paths;
    std::atomic<int> m_stored{0};
    std::atomic<int> m_failed{0};
    mutable QMutex m_mutex;
    bool m_noSpace = false;
    QString m_firstFailure;
};

// The bytes of one export file as the parser wants them: followed by
// SIMDJSON_PADDING readable bytes. A file extracted into the import's own
// private folder is mapped when its last page leaves room for the padding
// (the rest of a mapped page reads as zeros), so a large export is not
// copied into memory a second time, and it is removed at once, so an
// extracted copy on a RAM-backed temporary folder does not stay twice
// either. The user's own file is read into a padded copy: a mapping would
// fault if another program shortened that file during the import.
class ExportBytes
{
public:
    ExportBytes() = default;
    ~ExportBytes() { release(); }
    Q_DISABLE_COPY_MOVE(ExportBytes)

    bool open(const QString& path, bool extracted)
    {
        // Only a regular file: a named pipe in its place would block the
        // read for ever, and the import would never end.
        if (!QFileInfo(path).isFile())
            return false;
        const QByteArray name = QFile::encodeName(path);
        if (extracted)
            mapFile(name);
        if (m_map != MAP_FAILED) {
            m_view = simdjson::padded_string_view(static_cast<const char*>(m_map), m_length, m_capacity);
        } else {
            if (simdjson::padded_string::load(name.toStdString()).get(m_copy))
                return false;
            m_view = m_copy;
        }
        if (extracted)
            ::unlink(name.constData());
        return toUtf8();
    }

    simdjson::padded_string_view view() const { return m_view; }

private:
    // JSON text comes as UTF-8, with or without a byte-order mark, or as
    // UTF-16 or UTF-32 of either byte order, told by its mark or, without
    // one, by the zero bytes around its first character (which JSON keeps
    // ASCII). The parser reads UTF-8 alone: a mark is stepped over and the
    // wider forms are converted; one that does not decode cleanly fails.
    bool toUtf8()
    {
        const auto* b = reinterpret_cast<const uchar*>(m_view.data());
        const size_t n = m_view.length();
        if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            m_view = simdjson::padded_string_view(m_view.data() + 3, n - 3, m_view.capacity() - 3);
            return true;
        }
        using Encoding = QStringConverter::Encoding;
        std::optional<Encoding> wide;
        size_t mark = 0;
        if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF)
            wide = Encoding::Utf32BE, mark = 4;
        else if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0)
            wide = Encoding::Utf32LE, mark = 4;
        else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
            wide = Encoding::Utf16BE, mark = 2;
        else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
            wide = Encoding::Utf16LE, mark = 2;
        else if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] != 0)
            wide = Encoding::Utf32BE;
        else if (n >= 4 && b[0] != 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)
            wide = Encoding::Utf32LE;
        else if (n >= 2 && b[0] == 0 && b[1] != 0)
            wide = Encoding::Utf16BE;
        else if (n >= 2 && b[0] != 0 && b[1] == 0)
            wide = Encoding::Utf16LE;
        if (!wide)
            return true;
        QStringDecoder decoder(*wide, QStringConverter::Flag::Stateless);
        const QString text = decoder(QByteArrayView(m_view.data() + mark, qsizetype(n - mark)));
        if (decoder.hasError() || !text.isValidUtf16())
            return false;
        release();
        const QByteArray utf8 = text.toUtf8();
        m_copy = simdjson::padded_string(utf8.constData(), size_t(utf8.size()));
        m_view = m_copy;
        return true;
    }

    void release()
    {
        if (m_map != MAP_FAILED)
            ::munmap(m_map, m_length);
        m_map = MAP_FAILED;
        m_copy = simdjson::padded_string();
    }

    void mapFile(const QByteArray& name)
    {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st
        {
        };
        const long page = ::sysconf(_SC_PAGESIZE);
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && page > 0) {
            const size_t length = size_t(st.st_size);
            const size_t capacity = (length + size_t(page) - 1) / size_t(page) * size_t(page);
            if (capacity - length >= simdjson::SIMDJSON_PADDING) {
                m_map = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
                m_length = length;
                m_capacity = capacity;
            }
        }
        ::close(fd);
    }

    void* m_map = MAP_FAILED;
    size_t m_length = 0;
    size_t m_capacity = 0;
    simdjson::padded_string m_copy;
    simdjson::padded_string_view m_view;
};

// Imports one export file into `writer`. `extracted` marks a file of the
// import's own temporary folder.
void importFile(const QString& path, const QString& folder, bool extracted, Writer& writer)
{
    ExportBytes bytes;
    if (!bytes.open(path, extracted))
        return;
    const simdjson::padded_string_view json = bytes.view();

    // Room beyond our own nesting limit, so the walk below refuses a deep
    // document before the parser's depth bookkeeping runs out.
    ondemand::parser parser;
    std::vector<Overflow> overflows;
    if (parser.allocate(json.length(), kMaxDepth + 16) != simdjson::SUCCESS || !validExport(parser, json, overflows))
        return;
    auto nextOverflow = overflows.cbegin();

    ondemand::document doc;
    ondemand::array array;
    if (parser.iterate(json).get(doc) || doc.get_array().get(array))
        return;
    std::string compact;
    for (auto element : array) {
        ondemand::object object;
        if (element.get_object().get(object))
            continue;
        const Conversation c = inspect(object);
        std::string_view raw;
        bool rewound = false;
        if (object.reset().get(rewound) || object.raw_json().get(raw))
            continue;
        if (!c.id || !c.hasMapping)
            continue;
        // A number beyond the range of a double is stored as the nearest
        // one, so that the conversation reads back as JSON everywhere.
        std::string patched;
        while (nextOverflow != overflows.cend() && nextOverflow->at < raw.data())
            ++nextOverflow;
        if (nextOverflow != overflows.cend() && nextOverflow->at < raw.data() + raw.size()) {
            const char* copied = raw.data();
            for (; nextOverflow != overflows.cend() && nextOverflow->at < raw.data() + raw.size(); ++nextOverflow) {
                patched.append(copied, nextOverflow->at);
                patched.append(nextOverflow->negative ? "-1.7976931348623157e308" : "1.7976931348623157e308");
                copied = nextOverflow->at + nextOverflow->size;
            }
            patched.append(copied, raw.data() + raw.size());
            raw = patched;
        }
        compact.resize(raw.size());
        size_t compactSize = 0;
        if (simdjson::minify(raw.data(), raw.size(), compact.data(), compactSize))
            continue;
        QString name = *c.id;
        // A NUL would cut the file name short; such an id names no file.
        if (name.contains(QChar(u'\0')))
            continue;
        name.replace(u'/', u'_');
        writer.add(folder + u'/' + name + QLatin1String(".json"), QByteArray(compact.data(), qsizetype(compactSize)));
    }
}

} // namespace

Result<int> ChatGPTImport::run(const QString& file)
{
    QString temporary;
    struct RemoveTemporary
    {
        const QString& path;
        ~RemoveTemporary()
        {
            if (!path.isEmpty())
                QDir(path).removeRecursively();
        }
    } removeTemporary{temporary};

    QStringList inputs;
    const bool zip = QFileInfo(file).suffix().toLower() == QLatin1String("zip");
    if (zip) {
        // The conversations are private: the folder is made here, mode 0700
        // and exclusively, before anything is extracted into it.
        const QString candidate = QDir::tempPath() + QLatin1String("/chatgpt-import-")
                                  + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) != 0)
            return Error{zipFailure()};
        temporary = candidate;
        if (!Unzip::extract(file, isConversationsEntry, temporary).ok())
            return Error{zipFailure()};
        QDirIterator it(temporary, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QLatin1String(".json")))
                inputs.append(path);
        }
        std::sort(inputs.begin(), inputs.end());
    } else {
        inputs.append(file);
    }

    const QString folder = Paths::archive() + QLatin1String("/chatgpt");
    FileIO::makeFolder(folder);

    Writer writer;
    for (const QString& input : std::as_const(inputs))
        importFile(input, folder, zip, writer);
    const int count = writer.finish();
    if (writer.failed() > 0)
        return Error{tr_("No se pudieron guardar %1 conversaciones: %2").arg(writer.failed()).arg(writer.failure())};
    if (count == 0)
        return Error{noConversations()};
    return count;
}
