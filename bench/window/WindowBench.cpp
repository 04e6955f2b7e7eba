// SPDX-License-Identifier: GPL-3.0-or-later
//
// The window's answer time, measured from outside the program: the real
// program on a generated home of N sessions (default 10,000, eight prompts
// each) and one session of M MB (default 300), on an X server of its own
// (the benchmark starts itself again under xvfb-run when no display is
// set). A second X client sends the main window _NET_WM_PING every 10 ms;
// the program answers it on its GUI thread, so the delay of each answer is
// how long the window did not answer.
//   idle    the longest delay over 2 s with nothing asked (the floor of
//           this measurement on this machine).
//   start   from spawning to the window on screen, to its first answer and
//           to the first session row painted in the list (the list shown);
//           the longest delay until 3 s after the list. Goals: the window
//           with its list within 300 ms, no delay over 50 ms.
//   select  ten clicks on rows of the list, 700 ms apart: the longest delay
//           after each (median and worst); then the big session. Goal:
//           50 ms for any session.
//   search  the first keystroke into the search field: the longest delay.
//           Goal: 16 ms.
// Each figure is printed with its goal and the ratio to it, and to idle.
//
//   bench_window [--sessions N] [--big-mb M] [--runs R] [--shot FILE.png]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <unistd.h>

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// The mapped top-level window of process `pid` at least 400 pixels wide.
xcb_window_t findWindow(xcb_connection_t* c, xcb_window_t root, uint32_t pid, xcb_atom_t pidAtom)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return 0;
    xcb_window_t found = 0;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
        xcb_get_property_reply_t* p =
            xcb_get_property_reply(c, xcb_get_property(c, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours =
            p && xcb_get_property_value_length(p) == 4 && *static_cast<uint32_t*>(xcb_get_property_value(p)) == pid;
        std::free(p);
        if (!ours)
            continue;
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr);
        if (a && g && a->map_state == XCB_MAP_STATE_VIEWABLE && g->width >= 400)
            found = children[i];
        std::free(a);
        std::free(g);
    }
    std::free(tree);
    return found;
}

// Sends the window a ping every 10 ms on a connection of its own and keeps
// when each was sent and answered.
class Pinger
{
public:
    explicit Pinger(xcb_window_t window) : m_window(window)
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_protocols = atom(m_c, "WM_PROTOCOLS");
        m_ping = atom(m_c, "_NET_WM_PING");
        // The answer is sent to the root window.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_c);
        m_thread = std::thread([this] { run(); });
    }
    ~Pinger()
    {
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_c);
    }

    Clock::time_point firstAnswer()
    {
        std::lock_guard lock(m_mutex);
        for (const Ping& p : m_pings)
            if (p.answered)
                return p.answer;
        return {};
    }
    // The longest delay of the pings sent in [from, to]; one still
    // unanswered counts up to now.
    double longest(Clock::time_point from, Clock::time_point to)
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = Clock::now();
        double worst = 0;
        for (const Ping& p : m_pings) {
            if (p.sent < from || p.sent > to)
                continue;
            worst = std::max(worst, msBetween(p.sent, p.answered ? p.answer : now));
        }
        return worst;
    }

private:
    struct Ping
    {
        Clock::time_point sent;
        Clock::time_point answer;
        bool answered = false;
    };

    void run()
    {
        uint32_t next = 1;
        Clock::time_point due = Clock::now();
        while (!m_stop) {
            if (Clock::now() >= due) {
                xcb_client_message_event_t e{};
                e.response_type = XCB_CLIENT_MESSAGE;
                e.format = 32;
                e.window = m_window;
                e.type = m_protocols;
                e.data.data32[0] = m_ping;
                e.data.data32[1] = next;
                e.data.data32[2] = m_window;
                {
                    std::lock_guard lock(m_mutex);
                    m_pings.push_back({Clock::now(), {}, false});
                }
                xcb_send_event(m_c, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
                xcb_flush(m_c);
                ++next;
                due += std::chrono::milliseconds(10);
            }
            while (xcb_generic_event_t* ev = xcb_poll_for_event(m_c)) {
                if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
                    const uint32_t id = m->data.data32[1];
                    if (m->data.data32[0] == m_ping && id >= 1) {
                        std::lock_guard lock(m_mutex);
                        if (id - 1 < m_pings.size() && !m_pings[id - 1].answered) {
                            m_pings[id - 1].answer = Clock::now();
                            m_pings[id - 1].answered = true;
                        }
                    }
                }
                std::free(ev);
            }
            sleepMs(1);
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_window;
    xcb_window_t m_root = 0;
    xcb_atom_t m_protocols = 0;
    xcb_atom_t m_ping = 0;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Ping> m_pings;
    std::thread m_thread;
};

// The pixels of a rectangle of the window.
QImage grab(xcb_connection_t* c, xcb_window_t w, int x, int y, int width, int height)
{
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, int16_t(x), int16_t(y), uint16_t(width), uint16_t(height), ~0u),
        nullptr);
    if (!r)
        return {};
    QImage image(xcb_get_image_data(r), width, height, QImage::Format_RGB32);
    QImage copy = image.copy();
    std::free(r);
    return copy;
}

// How many badges with the orange of Claude the image holds one above the
// other: runs of at least eight pixel rows, each with at least eight pixels
// of that orange (a status symbol's thin red or orange line is no badge).
int badges(const QImage& image)
{
    int found = 0;
    int run = 0;
    for (int y = 0; y <= image.height(); ++y) {
        int orange = 0;
        for (int x = 0; y < image.height() && x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            orange += qRed(p) > 190 && qGreen(p) > 90 && qGreen(p) < 140 && qBlue(p) < 110;
        }
        if (orange >= 8) {
            ++run;
            continue;
        }
        found += run >= 8;
        run = 0;
    }
    return found;
}

QString sessionId(int i)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

QByteArray userLine(const QString& id, int i, int k, const QString& cwd)
{
    return QStringLiteral(R"({"type":"user","sessionId":"%1","cwd":"%2","timestamp":"2026-01-02T10:%3:00.000Z",)"
                          R"("message":{"role":"user","content":"Petición %4 número %5: revisa el módulo de )"
                          R"(facturas y corrige las pruebas que fallan al arrancar el servidor con la base vacía, )"
                          R"(luego actualiza la documentación y el registro de cambios."}})"
                          "\n")
        .arg(id, cwd)
        .arg(k % 60, 2, 10, QLatin1Char('0'))
        .arg(i)
        .arg(k)
        .toUtf8();
}

// N sessions of eight prompts over 200 projects, and one session of about
// `bigMb` MB: 300 prompts, each followed by a long tool result.
void writeHome(const QString& home, int sessions, int bigMb)
{
    for (int i = 0; i < sessions; ++i) {
        const QString dir = home + QStringLiteral("/.claude/projects/-p%1").arg(i % 200);
        QDir().mkpath(dir);
        QFile f(dir + QLatin1Char('/') + sessionId(i) + QStringLiteral(".jsonl"));
        if (!f.open(QIODevice::WriteOnly))
            continue;
        for (int k = 0; k < 8; ++k)
            f.write(userLine(sessionId(i), i, k, QStringLiteral("/tmp/p%1").arg(i % 200)));
    }
    const QString dir = home + QStringLiteral("/.claude/projects/-grande");
    QDir().mkpath(dir);
    QFile f(dir + QLatin1Char('/') + sessionId(sessions) + QStringLiteral(".jsonl"));
    if (!f.open(QIODevice::WriteOnly))
        return;
    const QByteArray filler = QByteArray("línea de salida de la herramienta ").repeated(30000);
    const qint64 perPrompt = qint64(bigMb) * 1000000 / 300;
    for (int k = 0; k < 300; ++k) {
        f.write(userLine(sessionId(sessions), sessions, k, QStringLiteral("/tmp/grande")));
        for (qint64 written = 0; written < perPrompt; written += filler.size() + 200) {
            f.write(QStringLiteral(R"({"type":"user","sessionId":"%1","timestamp":"2026-01-02T11:00:00.000Z",)"
                                   R"("message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t",)"
                                   R"("content":")")
                        .arg(sessionId(sessions))
                        .toUtf8());
            f.write(filler);
            f.write("\"}]}}\n");
        }
    }
}

QProcessEnvironment environment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString home = root + QStringLiteral("/home");
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QUORVANTEL_HOME"), home);
    env.insert(QStringLiteral("QUORVANTEL_SUPPORT"), root + QStringLiteral("/support"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/run"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

void xdotool(const QStringList& args)
{
    QProcess::execute(QStringLiteral("xdotool"), args);
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void line(const char* what, double ms, double goal, double idle)
{
    std::printf("  %-46s %8.1f ms  (goal %5.0f ms, ratio %.2f; %.1f× idle)\n", what, ms, goal, ms / goal,
                idle > 0 ? ms / idle : 0.0);
}

struct Started
{
    QProcess* process = nullptr;
    xcb_window_t window = 0;
    double mappedMs = -1;
};

Started start(const QString& root, xcb_connection_t* c, xcb_window_t screenRoot, xcb_atom_t pidAtom,
              Clock::time_point& t0)
{
    Started s;
    s.process = new QProcess;
    s.process->setProcessEnvironment(environment(root));
    s.process->setStandardOutputFile(QProcess::nullDevice());
    s.process->setStandardErrorFile(QProcess::nullDevice());
    t0 = Clock::now();
    s.process->start(QStringLiteral(QV_PROGRAM), {});
    if (!s.process->waitForStarted())
        return s;
    while (msBetween(t0, Clock::now()) < 60000) {
        s.window = findWindow(c, screenRoot, uint32_t(s.process->processId()), pidAtom);
        if (s.window) {
            s.mappedMs = msBetween(t0, Clock::now());
            break;
        }
        sleepMs(2);
    }
    return s;
}

void stop(Started& s)
{
    s.process->terminate();
    if (!s.process->waitForFinished(20000)) {
        s.process->kill();
        s.process->waitForFinished(5000);
    }
    delete s.process;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("DISPLAY")) {
        // An X server of its own, at a size the window fits in.
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                                const_cast<char*>("-screen 0 1600x1000x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::perror("xvfb-run");
        return 1;
    }
    QCoreApplication app(argc, argv);
    int sessions = 10000;
    int bigMb = 300;
    int runs = 3;
    QString shot;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--sessions"))
            sessions = std::max(10, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--big-mb"))
            bigMb = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--runs"))
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--shot"))
            shot = QString::fromLocal8Bit(argv[i + 1]);
    }

    QTemporaryDir dir;
    const QString root = dir.path();
    QDir().mkpath(root + QStringLiteral("/run"));
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeHome(root + QStringLiteral("/home"), sessions, bigMb);

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    const xcb_window_t screenRoot = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");

    // A first start fills the scan cache and the archive, as a user's
    // earlier runs would have; it ends once the cache has stopped growing.
    {
        Clock::time_point t0;
        Started s = start(root, c, screenRoot, pidAtom, t0);
        const QString cache = root + QStringLiteral("/support/cache-v2.json");
        qint64 size = -1;
        int steady = 0;
        while (steady < 6 && msBetween(t0, Clock::now()) < 600000) {
            sleepMs(500);
            const qint64 now = QFileInfo(cache).size();
            steady = now > 0 && now == size ? steady + 1 : 0;
            size = now;
        }
        std::printf("window: %d sessions and one of %d MB; scan cache %.1f MB\n", sessions, bigMb,
                    double(QFileInfo(cache).size()) / 1e6);
        stop(s);
    }

    std::vector<double> mapped, answered, listed, startStall, clicks, clickWorst, big, keys, idles;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point t0;
        Started s = start(root, c, screenRoot, pidAtom, t0);
        if (!s.window) {
            std::printf("  the window never showed\n");
            stop(s);
            return 1;
        }
        Pinger pinger(s.window);
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, s.window), nullptr);
        const int width = g ? g->width : 1000;
        const int height = g ? g->height : 700;
        std::free(g);
        // The list is shown once the orange "Claude" badges of two rows are
        // painted in the box of "Nuevas" (below the notice that the tools
        // are not installed, above the "Origen" section). While the list is
        // still empty, the "Origen" section stands higher and puts its own
        // Claude badge, one alone, in the same place.
        double listMs = -1;
        while (msBetween(t0, Clock::now()) < 60000) {
            if (badges(grab(c, s.window, 16, 260, 40, 245)) >= 2) {
                listMs = msBetween(t0, Clock::now());
                break;
            }
            sleepMs(5);
        }
        sleepMs(3000);
        const Clock::time_point firstAnswer = pinger.firstAnswer();
        mapped.push_back(s.mappedMs);
        answered.push_back(firstAnswer == Clock::time_point{} ? -1 : msBetween(t0, firstAnswer));
        listed.push_back(listMs);
        startStall.push_back(pinger.longest(t0, Clock::now()));
        if (!shot.isEmpty() && run == 0)
            grab(c, s.window, 0, 0, width, height).save(shot);

        // Nothing asked: the floor.
        const Clock::time_point idleFrom = Clock::now();
        sleepMs(2000);
        idles.push_back(pinger.longest(idleFrom, Clock::now()));

        // Clicks on the second to fourth rows of the list, in turn (the
        // rows of "Nuevas" start 300 pixels down, 56 apart, below the
        // notice that the tools are not installed).
        const QString wid = QString::number(s.window);
        for (int k = 0; k < 10; ++k) {
            const int row = 1 + k % 3;
            const Clock::time_point from = Clock::now();
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), wid, QStringLiteral("140"),
                     QString::number(300 + row * 56), QStringLiteral("click"), QStringLiteral("1")});
            sleepMs(700);
            clicks.push_back(pinger.longest(from, Clock::now()));
        }
        clickWorst.push_back(*std::max_element(clicks.end() - 10, clicks.end()));

        // The big session is the newest: the first row.
        {
            const Clock::time_point from = Clock::now();
            xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), wid, QStringLiteral("140"),
                     QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("1")});
            sleepMs(1500);
            big.push_back(pinger.longest(from, Clock::now()));
        }

        // The first keystroke in the toolbar's search field.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), wid, QString::number(width - 450),
                 QStringLiteral("42"), QStringLiteral("click"), QStringLiteral("1")});
        sleepMs(500);
        {
            const Clock::time_point from = Clock::now();
            xdotool({QStringLiteral("key"), QStringLiteral("p")});
            sleepMs(1000);
            keys.push_back(pinger.longest(from, Clock::now()));
        }
        stop(s);
    }

    const double idle = median(idles);
    std::printf("window answer times (median of %d starts; pings every 10 ms)\n", runs);
    std::printf("  %-46s %8.1f ms\n", "idle: longest answer delay over 2 s", idle);
    std::printf("  %-46s %8.1f ms\n", "start: window on screen", median(mapped));
    std::printf("  %-46s %8.1f ms\n", "start: first answer", median(answered));
    line("start: list shown", median(listed), 300, idle);
    std::printf("  %-46s %8.1f ms\n", "start: list shown after the window", median(listed) - median(mapped));
    line("start: longest answer delay", median(startStall), 50, idle);
    line("select a session: longest delay (median)", median(clicks), 50, idle);
    line("select a session: worst of ten (median)", median(clickWorst), 50, idle);
    line("select the big session", median(big), 50, idle);
    line("first search keystroke", median(keys), 16, idle);
    xcb_disconnect(c);
    return 0;
}
