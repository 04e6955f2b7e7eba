// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/widgets/TerminalView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPaintEngine>
#include <QScrollBar>
#include <QSysInfo>
#include <QWindow>

#include "base/L10n.h"
#include "base/Pools.h"
#include "catalogue/Paths.h"
#include "terminals/DropText.h"
#include "terminals/FileLink.h"
#include "terminals/TerminalKeys.h"
#include "terminals/ProcessInfo.h"
#include "terminals/TerminalScreen.h"
#include "terminals/TerminalSession.h"
#include "terminals/widgets/TerminalAccessible.h"
#include "ui/widgets/FileManager.h"

namespace {

constexpr int kIdleMs = 10; // repaint this long after the last output...
constexpr int kCapMs = 40;  // ...but no later than this after the first
constexpr int kWheelLines = 3;
// A change of this many rows or more is painted ahead on the paint pool.
constexpr int kAheadRows = 4;
constexpr int kSpareKeptMs = 1000;

using Screen = TerminalScreen;

// Built at the first use and handed out by reference, so setFileOpener replaces the function in
// place and later clicks use the new one.
std::function<void(const QUrl&)>& fileOpener()
{
    // Until the program installs its preview window, a clicked file is only
    // shown in the file manager: handing it to the desktop could run it.
    static std::function<void(const QUrl&)> opener = [](const QUrl& url) { FileManager::reveal(url.toLocalFile()); };
    return opener;
}

// The default opens web and mail links only. linkAt returns whatever run of text was clicked, so a
// plain word without a scheme also ends up here and does nothing.
std::function<void(const QString&)>& linkOpener()
{
    static std::function<void(const QString&)> opener = [](const QString& link) {
        const QUrl url(link, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (url.isValid()
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                || scheme == QLatin1String("mailto")))
            QDesktopServices::openUrl(url);
    };
    return opener;
}

// At most one view for each session, filled by TerminalView::of. The view's destructor and the
// session's destroyed signal both take entries out, so neither order of deletion leaves a stale
// pointer.
QHash<TerminalSession*, TerminalView*>& views()
{
    static QHash<TerminalSession*, TerminalView*> map;
    return map;
}

// A cell whose character is 0 counts as blank, just like one that holds a space or a tab.
bool isWordBreak(char32_t c)
{
    return c == 0 || c == U' ' || c == U'\t';
}

// Only linkAt's walk to the left asks this. Closing brackets are not listed because the walk to
// the right does not stop at them.
bool opensBracket(char32_t c)
{
    return c == U'(' || c == U'[' || c == U'{' || c == U'<' || c == U'"' || c == U'\'' || c == U'`';
}

// "a\r\nb\rc" becomes "a\nb\nc" and leaves as "a\rb\rc". The pair has to be replaced before the
// lone '\r', or each Windows line end would turn into two Returns.
QString sanitizedPaste(QString text)
{
    // Line ends become carriage returns, as a typed Return; other controls
    // (ESC above all, which could end a bracketed paste) are dropped.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return TerminalSession::typable(text).replace(QLatin1Char('\n'), QLatin1Char('\r'));
}

} // namespace

// The view is made at the first request, without a parent, and the same one is returned from then
// on. It goes with its session, or earlier if whoever placed it deletes it.
TerminalView* TerminalView::of(TerminalSession* session)
{
    if (!session)
        return nullptr;
    if (TerminalView* view = views().value(session))
        return view;
    auto* view = new TerminalView(session);
    views().insert(session, view);
    // When destroyed is emitted, the session's own part is already gone, so its pointer serves
    // here as a key and must not be followed. With the view as context, the connection ends if the
    // view is deleted first.
    QObject::connect(session, &QObject::destroyed, view, [session, view] {
        views().remove(session);
        delete view;
    });
    return view;
}

// Sets up the bar, the timers and the connections to the session. Output does not paint at once:
// it goes through outputArrived and the two timers to flushRepaint.
TerminalView::TerminalView(TerminalSession* session) : m_session(session)
{
    TerminalAccessible::install();
    TerminalPainter::prepareBands();
    // Qt no longer clears the background first, so paintEvent has to fill every exposed pixel
    // itself, the strip under the scroll bar included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Without this, moves with no button held would not arrive, and programs in Mouse::Move mode
    // need them.
    setMouseTracking(true);
    setCursor(Qt::IBeamCursor);

    m_bar = new QScrollBar(Qt::Vertical, this);
    m_bar->setCursor(Qt::ArrowCursor);
    m_bar->setFocusPolicy(Qt::NoFocus);
    // The bar counts from the oldest line, m_scroll from the newest: with a maximum of 500 and a
    // value of 480, the view is 20 lines back.
    connect(m_bar, &QScrollBar::valueChanged, this, [this](int value) {
        const int offset = m_bar->maximum() - value;
        if (offset != m_scroll) {
            m_scroll = offset;
            update();
        }
    });

    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleMs);
    m_cap.setSingleShot(true);
    m_cap.setInterval(kCapMs);
    connect(&m_idle, &QTimer::timeout, this, &TerminalView::flushRepaint);
    connect(&m_cap, &QTimer::timeout, this, &TerminalView::flushRepaint);
    // A picture's buffers (the size of the view) go a while after the last.
    m_spareKept.setSingleShot(true);
    m_spareKept.setInterval(kSpareKeptMs);
    connect(&m_spareKept, &QTimer::timeout, this, [this] { m_spare.reset(); });
    connect(session, &TerminalSession::screenChanged, this, &TerminalView::outputArrived);
    // A bell while the user looks elsewhere asks for attention.
    connect(session, &TerminalSession::bellRang, this, [this] {
        if (window() && !window()->isActiveWindow())
            QApplication::alert(window());
    });
    // The cursor goes when the process has ended.
    connect(session, &TerminalSession::runningChanged, this, [this] { updateChanged(); });
    connect(session, &TerminalSession::titleChanged, this, [this] { TerminalAccessible::nameChanged(this); });

    QPointer<TerminalSession> weak(session);
    // The session is held weakly, so a call after it has gone does nothing.
    onFiles = [weak](const QList<QUrl>& urls) {
        if (weak)
            weak->insert(urls);
    };
    // The starting point for flushRepaint, which moves m_scroll by the lines scrolled out since
    // the last flush. Lines from before the view existed must not count.
    m_lastScrolledOut = session->screen().scrolledOut();
    resize(800, 500);
}

// When the view goes before its session, the entry must go too, or of() would hand out a deleted
// view. The next request then makes a new one.
TerminalView::~TerminalView()
{
    views().remove(m_session.data());
}

const QColor& TerminalView::background()
{
    return TerminalPainter::background();
}

QString TerminalView::folder() const
{
    return m_session ? m_session->folder() : QString();
}

QString TerminalView::text(const QList<QUrl>& urls)
{
    return DropText::text(urls);
}

std::optional<QString> TerminalView::currentFolder(int pid)
{
    return ProcessInfo::currentFolder(pid);
}

// The function must be callable, since openLink's queued call runs it without checking for an
// empty one.
void TerminalView::setFileOpener(std::function<void(const QUrl&)> opener)
{
    fileOpener() = std::move(opener);
}

// Replaces the default along with its check of the scheme: the new function gets any clicked text
// that did not resolve to a file.
void TerminalView::setLinkOpener(std::function<void(const QString&)> opener)
{
    linkOpener() = std::move(opener);
}

// ----- output and painting -------------------------------------------------

void TerminalView::outputArrived()
{
    // The cap counts from the first output of a burst and is not restarted, while the idle timer
    // starts again each time. With output every 4 ms the idle timer never fires, and the cap
    // repaints after 40 ms.
    if (!m_cap.isActive())
        m_cap.start();
    m_idle.start();
}

// Either timer ends here and both are stopped, so one burst gives one flush.
void TerminalView::flushRepaint()
{
    m_idle.stop();
    m_cap.stop();
    if (!m_session)
        return;
    // While the user reads the scroll-back, new lines do not move the text.
    const int64_t out = m_session->screen().scrolledOut();
    // Reading 10 lines back when 3 more scroll out makes it 13, so the same text stays in view.
    // Once the scroll-back is full the offset stops at its size, and the text does move.
    if (m_scroll > 0)
        m_scroll = std::min<int64_t>(m_scroll + (out - m_lastScrolledOut), m_session->screen().scrollbackSize());
    m_lastScrolledOut = out;
    syncScrollBar();
    updateChanged();
    TerminalAccessible::screenChanged(this);
    emit repainted();
}

void TerminalView::syncScrollBar()
{
    if (!m_session)
        return;
    const int size = m_session->screen().scrollbackSize();
    // The scroll-back may have shrunk since the offset was set.
    m_scroll = std::clamp(m_scroll, 0, size);
    // Changing the range can move the bar's value and signal it. Going from 100 lines to 50 with
    // the view 5 back, the bar would be cut to 50, and the valueChanged handler would set m_scroll
    // to 0 before setValue ran.
    const QSignalBlocker block(m_bar);
    m_bar->setRange(0, size);
    m_bar->setPageStep(m_session->screen().rows());
    m_bar->setValue(size - m_scroll);
}

int64_t TerminalView::absoluteLineOfRow(int viewRow) const
{
    return m_session->screen().scrolledOut() - m_scroll + viewRow;
}

namespace {

// The wrapped flag is not compared, so a change in it alone repaints nothing.
bool sameLine(const TerminalScreen::Line& a, const TerminalScreen::Line& b)
{
    return a.cells == b.cells && a.marks == b.marks;
}

} // namespace

// Cell heights may be fractional, so edges are rounded outwards: with 17.5 pixels, row 2 covers 35
// to 52.5 and the result runs from 34 to 54. Rectangles of neighbouring rows overlap.
QRect TerminalView::rowRect(int row) const
{
    // A pixel more on each side: underlines may reach past the cell.
    const qreal h = m_painter.cellHeight();
    const int top = int(std::floor(row * h)) - 1;
    const int bottom = int(std::ceil((row + 1) * h)) + 1;
    return QRect(0, top, width() - m_bar->width(), bottom - top);
}

QRect TerminalView::cellArea() const
{
    return QRect(0, 0, width() - m_bar->width(), height());
}

// Compares the live screen with what paintEvent recorded as shown and asks for the smallest
// repaint that covers the difference. Callers make sure there is a session.
void TerminalView::updateChanged()
{
    // m_shown still describes the window before that picture, so comparing now would ask again for
    // the same rows. aheadDone sees the flag and comes back here.
    if (m_ahead) {
        // The one being painted goes in place first.
        m_aheadAgain = true;
        return;
    }
    const TerminalSnapshot& s = m_session->screen();
    const int rows = s.rows();
    // In these cases a row of m_shown no longer stands for the same row of the screen, or the look
    // of all of them changed, so comparing row by row would be wrong. One scrolled line already
    // shifts every row. paintEvent also forces this branch by setting m_shownOut to -1.
    if (m_hasSelection || m_shownSelection || m_scroll != 0 || m_scroll != m_shownScroll
        || s.scrolledOut() != m_shownOut || int(m_shown.size()) != rows || s.reverseVideo() != m_shownReverse) {
        if (!paintAhead())
            update(cellArea());
        return;
    }
    QRegion dirty;
    int dirtyRows = 0;
    for (int r = 0; r < rows; ++r)
        if (!sameLine(s.line(r), m_shown[size_t(r)])) {
            dirty += rowRect(r);
            ++dirtyRows;
        }
    // Three changed rows are painted directly. Four or more go to the pool, and if that is refused
    // the region gathered so far is used.
    if (dirtyRows >= kAheadRows && paintAhead())
        return;
    // Moving the cursor changes no cell, so the comparison above misses it. The row it left and
    // the row it entered are both repainted; a picture painted ahead needs no such step, as its
    // snapshot has the cursor.
    const QPoint cursor(s.cursor().col, s.cursor().row);
    const bool cursorOn = s.cursor().visible && m_session->running();
    if (cursor != m_shownCursor || cursorOn != m_shownCursorOn) {
        dirty += rowRect(m_shownCursor.y());
        dirty += rowRect(cursor.y());
    }
    if (!dirty.isEmpty())
        update(dirty);
}

namespace {

// The window's own image when `p` paints right on it (the raster backing
// store) at whole pixels: a picture of its format can be copied in.
QImage* windowImage(QPainter& p, QPoint& offset)
{
    const QPaintEngine* engine = p.paintEngine();
    if (!engine || !engine->paintDevice() || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    // The whole mapping from the view to the window's pixels, including the view's place in the
    // window. A scaled or fractional mapping gives no image, because pixels would then not match
    // one to one.
    const QTransform t = p.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return nullptr;
    offset = QPoint(int(t.dx()), int(t.dy()));
    return static_cast<QImage*>(engine->paintDevice());
}

// Whether `p` paints into the window (its backing store), not a picture of
// the view asked for elsewhere (grab, render): only what reached the window
// counts as shown.
bool paintsWindow(QPainter& p, const QWidget* view)
{
    QBackingStore* store = view->window()->backingStore();
    const QPaintEngine* engine = p.paintEngine();
    // With no store or engine to compare, the paint counts as one for the window.
    return !store || !engine || engine->paintDevice() == store->paintDevice();
}

} // namespace

// One picture's work, passed from thread to thread: the view's thread fills it in, the pool paints
// it, and a queued call brings it back. Nobody else touches it while the pool has it, so it needs
// no lock.
struct TerminalView::Ahead
{
    TerminalSnapshot screen{1, 1, 0}; // the live screen when it was started
    TerminalPainter::Frame frame;
    QImage image;
};

// What live and ahead painting have in common; aheadDone compares it again to see if a picture
// still fits. Callers set the area, the exposure and the selection themselves.
TerminalPainter::Frame TerminalView::paintFrame() const
{
    TerminalPainter::Frame frame;
    frame.textWidth = width() - m_bar->width();
    frame.height = height();
    frame.scroll = m_scroll;
    frame.focused = hasFocus();
    frame.running = m_session && m_session->running();
    return frame;
}

// Paints either the live screen or a finished picture, then records what is now in the window.
// updateChanged and aheadDone depend on that record, so it must describe what was painted, not
// what the session holds by now.
void TerminalView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    if (!m_session) {
        p.fillRect(e->rect(), background());
        return;
    }
    const QRect cells = cellArea();
    if (e->rect().left() >= cells.width()) {
        // Under the scroll bar only (it repaints as lines arrive): no cells.
        p.fillRect(e->rect(), background());
        return;
    }
    const auto paintLive = [&] {
        TerminalPainter::Frame frame = paintFrame();
        frame.area = e->rect();
        // The event's rectangle is only the bounds of the region. When the two differ there are
        // gaps, and not all of the rectangle is exposed.
        frame.exposedWhole = e->region() == QRegion(e->rect());
        if (m_hasSelection)
            frame.selected = [this](int64_t line, int col) { return selected(line, col); };
        m_painter.paintInBands(p, m_session->screen(), frame);
    };
    if (!paintsWindow(p, this)) {
        // A picture of the view: what the window shows is not changed by it.
        paintLive();
        return;
    }
    // A picture painted ahead goes in place as it is (see aheadDone).
    const std::shared_ptr<Ahead> placing = std::exchange(m_placing, nullptr);
    QPoint offset;
    // Remembered so the next picture is made in the window's own format, which placeInWindow needs
    // for a plain copy.
    if (const QImage* window = windowImage(p, offset); window && window->depth() == 32)
        m_windowFormat = window->format();
    // For a picture this is the snapshot it was painted from. The live screen may have moved on,
    // and recording that instead would make updateChanged miss the newer lines.
    const TerminalSnapshot& s = placing ? placing->screen : m_session->screen();
    const bool running = placing ? placing->frame.running : m_session->running();
    if (placing) {
        // Where the pixels cannot be copied straight in, as on a scaled display, the painter draws
        // the picture.
        if (!placeInWindow(p, placing->image, e->region()))
            p.drawImage(QPointF(0, 0), placing->image);
        ++m_picturesPlaced;
        // The picture covers the cells only, so the strip under the scroll bar is filled
        // separately.
        if (e->rect().right() >= cells.width())
            p.fillRect(QRect(cells.width(), 0, width() - cells.width(), height()), background());
    } else {
        paintLive();
    }
    // aheadDone uses this to refuse a picture older than what the window already shows.
    m_paintedGeneration = s.generation();

    // What is on screen now, for the next updateChanged.
    const int rows = s.rows();
    const bool whole = QRegion(cells).subtracted(e->region()).isEmpty();
    const bool moved = s.scrolledOut() != m_shownOut || m_scroll != m_shownScroll || int(m_shown.size()) != rows
                       || s.reverseVideo() != m_shownReverse;
    if (!whole && moved) {
        // The lines moved since the rows around were painted: all of them again.
        update(cells);
        // A value no real count matches, so until a full paint has run every comparison treats the
        // lines as moved.
        m_shownOut = -1;
        return;
    }
    m_shown.resize(size_t(rows));
    // After a partial paint, rows outside the region keep their old record and so can still be
    // found changed.
    for (int r = 0; r < rows; ++r)
        if (whole || e->region().intersects(rowRect(r)))
            m_shown[size_t(r)] = s.line(r);
    m_shownOut = s.scrolledOut();
    m_shownScroll = m_scroll;
    m_shownReverse = s.reverseVideo();
    m_shownSelection = m_hasSelection;
    m_shownCursor = QPoint(s.cursor().col, s.cursor().row);
    m_shownCursorOn = s.cursor().visible && running;
}

// Copies the picture's pixels straight into the window's image, or returns false without touching
// it when the two do not match. The copy knows nothing of the painter's clip, so the region must
// be just what is exposed.
bool TerminalView::placeInWindow(QPainter& p, const QImage& picture, const QRegion& region)
{
    QPoint offset;
    QImage* window = windowImage(p, offset);
    if (!window || window->format() != picture.format() || picture.depth() != 32 || picture.devicePixelRatio() != 1.0
        || window->devicePixelRatio() != 1.0)
        return false;
    // The copy is drawImage's own for an opaque picture of the same format,
    // without handing rows to other threads to wait for.
    const qsizetype bytes = 4;
    for (const QRect& r : region) {
        const QRect part = r.intersected(picture.rect());
        // Cut to both images so the copy stays within their memory. With the view at (200, 50) in
        // an image 800 wide, a part at (0, 34) of 700 by 20 goes to (200, 84) and is cut to 600
        // wide; the source is then cut to match.
        const QRect to = part.translated(offset).intersected(window->rect());
        if (to.isEmpty())
            continue;
        const QRect from = to.translated(-offset);
        uchar* bits = window->bits();
        // Row by row, because the two images may have different line lengths in bytes.
        for (int y = 0; y < to.height(); ++y)
            std::memcpy(bits + qsizetype(to.y() + y) * window->bytesPerLine() + to.x() * bytes,
                        picture.constScanLine(from.y() + y) + from.x() * bytes, size_t(to.width() * bytes));
    }
    return true;
}

// Returns true when a picture is under way, so the caller need not ask for a repaint, and false
// when the caller has to call update itself.
bool TerminalView::paintAhead()
{
    // Only one at a time. The request is not lost: aheadDone looks at the flag and compares again.
    if (m_ahead) {
        m_aheadAgain = true;
        return true;
    }
    const qreal ratio = devicePixelRatioF();
    const QWindow* shownIn = window()->windowHandle();
    // A picture holds the live screen without a selection, so a selection or a scrolled view is
    // painted directly. So are a window that is not exposed and a fractional pixel ratio: 2 is
    // accepted, 1.25 is not.
    if (!m_session || !isVisible() || !shownIn || !shownIn->isExposed() || m_hasSelection || m_shownSelection
        || m_scroll != 0 || width() <= 0 || height() <= 0 || ratio != std::round(ratio))
        return false;
    std::shared_ptr<Ahead> ahead = m_spare ? std::exchange(m_spare, nullptr) : std::make_shared<Ahead>();
    // The pool paints from this copy, since the session goes on changing its own screen meanwhile.
    m_session->screen().copyScreen(ahead->screen);
    ahead->frame = paintFrame();
    ahead->frame.area = cellArea();
    ahead->frame.exposedWhole = true;
    // In device pixels: an area of 786 by 500 at a ratio of 2 needs 1572 by 1000. The image of a
    // reused spare is kept if size and format still match.
    const QSize pixels(int(std::ceil(ahead->frame.area.width() * ratio)), int(std::ceil(height() * ratio)));
    if (ahead->image.size() != pixels || ahead->image.format() != m_windowFormat)
        ahead->image = QImage(pixels, m_windowFormat);
    if (ahead->image.isNull())
        return false; // no room for it: painted here as before
    ahead->image.setDevicePixelRatio(ratio);
    m_ahead = ahead;
    m_aheadAgain = false;
    // The task works on the Ahead alone and only carries the view's pointer along. The result is
    // posted to the application, which outlives the view, and the pointer is tested back on the
    // thread where views are deleted.
    Pools::start(Pools::paints(), [ahead, view = QPointer<TerminalView>(this)]() mutable {
        TerminalPainter::paintAhead(ahead->image, ahead->screen, ahead->frame);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app,
                [ahead = std::move(ahead), view = std::move(view)] {
                    if (view)
                        view->aheadDone(ahead);
                },
                Qt::QueuedConnection);
        }
    });
    return true;
}

// Places the finished picture if it still fits, keeps its buffers as the spare, and catches up
// with whatever changed while it was being painted.
void TerminalView::aheadDone(const std::shared_ptr<Ahead>& ahead)
{
    if (ahead != m_ahead)
        return;
    m_ahead.reset();
    const bool again = std::exchange(m_aheadAgain, false);
    const TerminalPainter::Frame now = paintFrame();
    const TerminalPainter::Frame& then = ahead->frame;
    // Painted for the view as it still is, and not older than what a paint
    // since showed.
    const bool fits = m_session && !m_hasSelection && m_scroll == 0 && now.textWidth == then.textWidth
                      && now.height == then.height && now.focused == then.focused && now.running == then.running
                      && ahead->image.devicePixelRatio() == devicePixelRatioF();
    // The window may have been painted live in the meantime. If that showed generation 42 and the
    // picture holds 40, placing it would bring back old text.
    const bool current = ahead->screen.generation() >= m_paintedGeneration;
    if (fits && current) {
        m_placing = ahead;
        // repaint runs paintEvent before it returns, while m_placing is set. If no paint took
        // place, the reset below keeps the picture from appearing in some later one.
        repaint(cellArea());
        m_placing.reset();
    }
    // Must come before updateChanged, which may start the next picture and take this spare.
    m_spare = ahead;
    m_spareKept.start();
    // The change that led to this picture has not been shown yet, so the whole area is asked for
    // instead.
    if (!fits)
        update(cellArea());
    else if (again || !current)
        updateChanged();
}

void TerminalView::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int barWidth = m_bar->sizeHint().width();
    // The bar gets its width first, because fitGrid takes it off the width of the text.
    m_bar->setGeometry(width() - barWidth, 0, barWidth, height());
    fitGrid();
}

// Whole cells only: 800 pixels less a bar of 14, with cells 8 wide, give 98 columns and 2 pixels
// over. However small the view gets, the session is left at least 2 columns and 1 row.
void TerminalView::fitGrid()
{
    if (!m_session)
        return;
    const int cols = std::max(2, int((width() - m_bar->width()) / m_painter.cellWidth()));
    const int rows = std::max(1, int(height() / m_painter.cellHeight()));
    m_session->resize(rows, cols);
    // The new size may have changed how many lines the scroll-back holds.
    syncScrollBar();
    update();
}

// Positive goes back to older lines, negative towards the live screen; it stops at both ends.
void TerminalView::scrollBy(int lines)
{
    if (!m_session)
        return;
    m_scroll = std::clamp(m_scroll + lines, 0, m_session->screen().scrollbackSize());
    syncScrollBar();
    update();
}

// ----- keyboard --------------------------------------------------------------

bool TerminalView::event(QEvent* e)
{
    // Tab and Shift+Tab belong to the program, not to focus changes.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            // With Ctrl they take the keyboard out of the terminal, to the
            // next or previous control of the window.
            if (k->modifiers() & Qt::ControlModifier)
                QWidget::focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            else
                keyPressEvent(k);
            // Reported as handled, so QWidget::event does not use the same key to move the focus.
            return true;
        }
    }
    if (e->type() == QEvent::ShortcutOverride) {
        // Every key reaches the program before window shortcuts, except the
        // application's own few and the tab-switching keys.
        auto* k = static_cast<QKeyEvent*>(e);
        if (!TerminalKeys::keptByApplication(k->key(), k->modifiers())) {
            // Accepting the override makes Qt deliver the key as an ordinary key press instead of
            // triggering the shortcut.
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

// Keeps Qt from moving the focus out of the view on Tab. event() therefore names QWidget's version
// when Ctrl+Tab is meant to do so.
bool TerminalView::focusNextPrevChild(bool)
{
    return false;
}

// TerminalKeys turns the key into a command for the view, into steps for the program, or into
// neither.
void TerminalView::keyPressEvent(QKeyEvent* e)
{
    if (!m_session)
        return;
    const TerminalSnapshot& screen = m_session->screen();
    const TerminalKeys::Input in = TerminalKeys::translate(e->key(), e->modifiers(), e->text());
    switch (in.command) {
    case TerminalKeys::Command::copy:
        copy();
        return;
    case TerminalKeys::Command::paste:
        paste();
        return;
    case TerminalKeys::Command::scrollPageUp:
        // One row less than a page, so a line of the old page stays visible: 23 lines on a screen
        // of 24 rows.
        scrollBy(screen.rows() - 1);
        return;
    case TerminalKeys::Command::scrollPageDown:
        scrollBy(-(screen.rows() - 1));
        return;
    case TerminalKeys::Command::none:
        break;
    }
    if (!in.handled()) {
        // Left to QWidget, which ignores it so that it can go on to the parent.
        QWidget::keyPressEvent(e);
        return;
    }
    // One key press may need several steps, sent in their order.
    for (const TerminalKeys::Step& step : in.steps) {
        switch (step.kind) {
        case TerminalKeys::Step::Kind::key:
            m_session->sendKey(step.key, step.mods);
            break;
        case TerminalKeys::Step::Kind::character:
            m_session->sendChar(step.character, step.mods);
            break;
        case TerminalKeys::Step::Kind::byte:
            m_session->sendBytes(QByteArray(1, char(step.character)));
            break;
        }
    }
    // A key sent to the program brings the view back to the live screen, where its effect shows.
    if (m_scroll) {
        m_scroll = 0;
        syncScrollBar();
        update();
    }
    e->accept();
}

void TerminalView::inputMethodEvent(QInputMethodEvent* e)
{
    // Only committed text is sent; text still being composed is not drawn or passed on.
    if (m_session && !e->commitString().isEmpty())
        m_session->sendText(e->commitString());
    e->accept();
}

// ----- clipboard -------------------------------------------------------------

void TerminalView::copy()
{
    const QString text = selectedText();
    // With nothing selected, what was on the clipboard stays.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TerminalView::paste()
{
    pasteText(QApplication::clipboard()->text());
}

void TerminalView::pasteText(const QString& text)
{
    if (!m_session)
        return;
    const QString clean = sanitizedPaste(text);
    // If cleaning left nothing, the program does not get an empty paste either.
    if (clean.isEmpty())
        return;
    // Bracketed only when the program asked for it (mode 2004).
    m_session->startPaste();
    m_session->sendText(clean);
    m_session->endPaste();
    if (m_scroll) {
        m_scroll = 0;
        syncScrollBar();
        update();
    }
}

// ----- mouse and selection ---------------------------------------------------

TerminalView::Pos TerminalView::posAt(const QPointF& point) const
{
    const int rows = m_session ? m_session->screen().rows() : 1;
    const int cols = m_session ? m_session->screen().cols() : 1;
    const int row = std::clamp(int(point.y() / m_painter.cellHeight()), 0, rows - 1);
    // The half rounds to the nearest edge between cells, as a selection runs between characters.
    // With cells 8 wide, x = 11 gives 1 and x = 13 gives 2; the result can equal the number of
    // columns.
    const int col = std::clamp(int(point.x() / m_painter.cellWidth() + 0.5), 0, cols);
    return {absoluteLineOfRow(row), col};
}

// The cell under the point, as x = column and y = row. Unlike posAt it does not round: x = 13 with
// cells 8 wide is column 1. The session's mouseMove takes the row first.
QPoint TerminalView::cellOf(const QPointF& point) const
{
    // The pixels past the last whole cell (and a drag outside the widget)
    // still belong to the grid's edge cells.
    const int rows = m_session ? m_session->screen().rows() : 1;
    const int cols = m_session ? m_session->screen().cols() : 1;
    return {std::clamp(int(point.x() / m_painter.cellWidth()), 0, cols - 1),
            std::clamp(int(point.y() / m_painter.cellHeight()), 0, rows - 1)};
}

// The end is not included, and dragging backwards leaves m_end before m_anchor, hence the swap.
// Columns 4 to 7 on one line select cells 4, 5 and 6.
bool TerminalView::selected(int64_t line, int col) const
{
    Pos a = m_anchor, b = m_end;
    if (b < a)
        std::swap(a, b);
    const Pos p{line, col};
    return !(p < a) && p < b;
}

QString TerminalView::selectedText() const
{
    if (!m_hasSelection || !m_session)
        return {};
    Pos a = m_anchor, b = m_end;
    if (b < a)
        std::swap(a, b);
    const TerminalSnapshot& screen = m_session->screen();
    const int64_t firstKept = screen.scrolledOut() - screen.scrollbackSize();
    auto lineAt = [&](int64_t l) -> const Screen::Line* {
        if (l >= screen.scrolledOut())
            return &screen.line(int(l - screen.scrolledOut()));
        if (l >= firstKept)
            return &screen.scrollbackLine(int(l - firstKept));
        return nullptr;
    };
    QString out;
    for (int64_t l = a.line; l <= b.line; ++l) {
        const Screen::Line* line = lineAt(l);
        const int from = l == a.line ? a.col : 0;
        // -1 means up to the end of the line.
        const int to = l == b.line ? b.col : -1;
        if (line) {
            out += Screen::text(*line, from, to);
            if (line->wrapped && to < 0) {
                // Blanks at the edge of a wrapped line belong to the text,
                // except the last column a wide character did not fit in.
                int blanks = 0;
                for (auto it = line->cells.rbegin(); it != line->cells.rend() && *it == Screen::Cell{}; ++it)
                    ++blanks;
                const Screen::Line* next = lineAt(l + 1);
                // On 80 columns, a wide character that found only the last one free moves to the
                // next line. The single blank it left is then not text, and none is added.
                if (blanks > 0 && next && !next->cells.empty() && next->cells.front().width == 2)
                    --blanks;
                out += QString(blanks, QLatin1Char(' '));
            }
        }
        // A line the terminal wrapped goes on without a line break.
        if (l != b.line && !(line && line->wrapped))
            out += QLatin1Char('\n');
    }
    return out;
}

void TerminalView::selectAll()
{
    if (!m_session)
        return;
    const TerminalSnapshot& screen = m_session->screen();
    // From the oldest kept line to the last row of the screen. The end column is the number of
    // columns, as the end is not included.
    m_anchor = {screen.scrolledOut() - screen.scrollbackSize(), 0};
    m_end = {screen.scrolledOut() + screen.rows() - 1, screen.cols()};
    m_hasSelection = true;
    update();
}

// Scrolled back, the rows in view are not the ones the program drew, so its mouse positions would
// be wrong and the view keeps the mouse.
bool TerminalView::forwardMouse(const QMouseEvent* e) const
{
    // Shift always selects, as in other terminals.
    return m_session && m_session->screen().mouseMode() != Screen::Mouse::None && !(e->modifiers() & Qt::ShiftModifier)
           && m_scroll == 0;
}

namespace {

// 0 means a button the session is not told about; callers skip it. The wheel's 4 and 5 come from
// wheelEvent.
int buttonOf(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::MiddleButton:
        return 2;
    case Qt::RightButton:
        return 3;
    default:
        return 0;
    }
}

} // namespace

void TerminalView::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    if (!m_session)
        return;
    if (forwardMouse(e)) {
        const QPoint cell = cellOf(e->position());
        // A button report carries no position, so the pointer has to be moved to the cell first.
        m_session->mouseMove(cell.y(), cell.x(), TerminalKeys::modifiers(e->modifiers()));
        if (const int b = buttonOf(e->button()))
            m_session->mouseButton(b, true, TerminalKeys::modifiers(e->modifiers()));
        return;
    }
    if (e->button() == Qt::LeftButton) {
        const Pos at = posAt(e->position());
        // Qt sends the third press as an ordinary one, so the time and line kept by the double
        // click tell it apart. The timer is cleared afterwards, and a fourth press starts afresh.
        if (m_sinceDoubleClick.isValid() && m_sinceDoubleClick.elapsed() < QApplication::doubleClickInterval()
            && at.line == m_doubleClickLine) {
            // Triple click: the whole line.
            m_sinceDoubleClick.invalidate();
            m_anchor = {at.line, 0};
            m_end = {at.line, m_session->screen().cols()};
            m_hasSelection = true;
            m_selecting = false;
            if (QApplication::clipboard()->supportsSelection())
                QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
            update();
            return;
        }
        // A press only sets the anchor; mouseMoveEvent makes the selection once the pointer has
        // moved far enough.
        m_anchor = m_end = at;
        m_pressPoint = e->position();
        m_pressMoved = false;
        m_selecting = true;
        if (m_hasSelection) {
            m_hasSelection = false;
            update();
        }
    } else if (e->button() == Qt::MiddleButton) {
        // Only on systems with a separate mouse selection, such as X11. Elsewhere the middle
        // button does nothing here.
        if (QApplication::clipboard()->supportsSelection())
            pasteText(QApplication::clipboard()->text(QClipboard::Selection));
    }
}

void TerminalView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_session)
        return;
    // A selection already begun goes on as one, even if the program asks for the mouse or Shift is
    // let go during the drag.
    if (forwardMouse(e) && !m_selecting) {
        const Screen::Mouse mode = m_session->screen().mouseMode();
        if (mode == Screen::Mouse::Move || (mode == Screen::Mouse::Drag && e->buttons() != Qt::NoButton))
            m_session->mouseMove(cellOf(e->position()).y(), cellOf(e->position()).x(),
                                 TerminalKeys::modifiers(e->modifiers()));
        return;
    }
    if (m_selecting && (e->buttons() & Qt::LeftButton)) {
        // Less than 3 pixels still counts as a click. Once passed, the flag stays set, even if the
        // pointer returns to where it started.
        if ((e->position() - m_pressPoint).manhattanLength() >= 3)
            m_pressMoved = true;
        // Dragging past the top or bottom edge scrolls.
        if (e->position().y() < 0)
            scrollBy(1);
        else if (e->position().y() > height())
            scrollBy(-1);
        // After the scrolling, since posAt depends on m_scroll: above the top edge it gives row 0,
        // which is now the line that has just come into view.
        m_end = posAt(e->position());
        m_hasSelection = m_pressMoved && m_end != m_anchor;
        update();
    }
}

void TerminalView::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_session)
        return;
    if (forwardMouse(e) && !m_selecting) {
        if (const int b = buttonOf(e->button()))
            m_session->mouseButton(b, false, TerminalKeys::modifiers(e->modifiers()));
        return;
    }
    if (e->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    // A click without a drag; with Ctrl it opens what lies under it. The column is the cell
    // itself, not the nearest edge posAt would give.
    if (!m_pressMoved) {
        if (e->modifiers() & Qt::ControlModifier) {
            const int row =
                std::clamp(int(e->position().y() / m_painter.cellHeight()), 0, m_session->screen().rows() - 1);
            const QString link = linkAt(row, int(e->position().x() / m_painter.cellWidth()));
            if (!link.isEmpty())
                openLink(link);
        }
        return;
    }
    if (m_hasSelection && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
}

void TerminalView::mouseDoubleClickEvent(QMouseEvent* e)
{
    // QWidget's handler calls mousePressEvent, so a program reading the mouse gets the second
    // click as another press.
    if (!m_session || forwardMouse(e) || e->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(e);
    // Half a cell less cancels posAt's rounding. With cells 8 wide, x = 13 becomes 9 and gives
    // column 1, the cell really clicked, instead of 2.
    const Pos at = posAt(QPointF(e->position().x() - m_painter.cellWidth() / 2, e->position().y()));
    selectWordAt(at);
    m_doubleClickLine = at.line;
    m_sinceDoubleClick.start();
}

void TerminalView::selectWordAt(const Pos& p)
{
    const TerminalSnapshot& screen = m_session->screen();
    const int64_t firstKept = screen.scrolledOut() - screen.scrollbackSize();
    const Screen::Line* line = p.line >= screen.scrolledOut() ? &screen.line(int(p.line - screen.scrolledOut()))
                                                              : &screen.scrollbackLine(int(p.line - firstKept));
    const auto& cells = line->cells;
    const int n = int(cells.size());
    // On a blank or past the end of the line, the selection stays as it is.
    if (p.col >= n || isWordBreak(cells[p.col].ch))
        return;
    int from = p.col, to = p.col + 1;
    while (from > 0 && !isWordBreak(cells[from - 1].ch))
        --from;
    while (to < n && !isWordBreak(cells[to].ch))
        ++to;
    // In "foo bar", a double click on column 5 gives 4 to 7, which is "bar".
    m_anchor = {p.line, from};
    m_end = {p.line, to};
    m_hasSelection = true;
    m_selecting = false;
    if (QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    update();
}

// Returns the link or the run of text at a cell, or an empty string on a blank. It reads one row
// only, so text wrapped onto the next is not joined.
QString TerminalView::linkAt(int viewRow, int col) const
{
    if (!m_session)
        return {};
    const TerminalSnapshot& screen = m_session->screen();
    const int64_t abs = absoluteLineOfRow(viewRow);
    const int64_t firstKept = screen.scrolledOut() - screen.scrollbackSize();
    const Screen::Line* line = abs >= screen.scrolledOut() ? &screen.line(int(abs - screen.scrolledOut()))
                               : abs >= firstKept          ? &screen.scrollbackLine(int(abs - firstKept))
                                                           : nullptr;
    if (!line)
        return {};
    const auto& cells = line->cells;
    const int n = int(cells.size());
    if (col < 0 || col >= n)
        return {};
    // The second half of a wide character has width 0; the cell to its left holds the character.
    if (cells[col].width == 0 && col > 0)
        --col;
    // A hyperlink set by the program comes before whatever the visible text looks like.
    if (cells[col].link)
        return screen.link(cells[col].link);
    if (isWordBreak(cells[col].ch))
        return {};
    // The run of non-blank cells around the click, without an opening
    // bracket or quote in front; trailing punctuation is FileLink's matter.
    int from = col, to = col + 1;
    // A click inside "(main.cpp:12)," gives "main.cpp:12),": the walk to the left stops at the
    // bracket, the one to the right only at a blank.
    while (from > 0 && !isWordBreak(cells[from - 1].ch) && !opensBracket(cells[from - 1].ch))
        --from;
    while (to < n && !isWordBreak(cells[to].ch))
        ++to;
    return Screen::text(*line, from, to);
}

// Tries the text as a file first, and hands it to linkOpener only when no folder gives a match.
void TerminalView::openLink(const QString& text)
{
    // Programs name this machine in the file: targets of their hyperlinks.
    QString link = text;
    if (link.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)) {
        QUrl url(link);
        if (url.isValid() && !url.host().isEmpty()
            && url.host().compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0) {
            // Without the host it is an ordinary local file. A link that names another machine
            // keeps its host.
            url.setHost(QString());
            link = url.toString(QUrl::FullyEncoded);
        }
    }
    QStringList bases;
    // The folder the shell is in now comes before the session's own, because output such as
    // "src/a.cpp" is usually relative to it. The first folder that resolves wins.
    if (m_session && m_session->shellPid() > 0) {
        if (const auto cwd = currentFolder(m_session->shellPid()))
            bases << *cwd;
    }
    bases << folder();
    for (const QString& base : std::as_const(bases)) {
        if (const auto url = FileLink::resolve(link, base, Paths::home())) {
            const QUrl target = *url;
            // Queued, so the opener runs after the mouse event is over and may open windows
            // freely. The target is copied along.
            QMetaObject::invokeMethod(
                qApp, [target] { fileOpener()(target); }, Qt::QueuedConnection);
            return;
        }
    }
    linkOpener()(link);
}

void TerminalView::wheelEvent(QWheelEvent* e)
{
    if (!m_session)
        return;
    // Touchpads and fine wheels turn in small steps: they add up to notches.
    if ((m_wheelAngle > 0) != (e->angleDelta().y() > 0))
        m_wheelAngle = 0;
    m_wheelAngle += e->angleDelta().y();
    // A notch is 120 units. Three steps of 50 make 150, which is one notch with 30 left for later;
    // turning the other way drops what was left.
    const int notches = m_wheelAngle / 120;
    m_wheelAngle -= notches * 120;
    e->accept();
    if (notches == 0)
        return;
    const TerminalSnapshot& screen = m_session->screen();
    // A program that reads the mouse comes first, then one on the alternate screen, and only then
    // the view's own scroll-back.
    if (screen.mouseMode() != Screen::Mouse::None && !(e->modifiers() & Qt::ShiftModifier) && m_scroll == 0) {
        const QPoint cell = cellOf(e->position());
        m_session->mouseMove(cell.y(), cell.x(), TerminalKeys::modifiers(e->modifiers()));
        for (int i = 0; i < std::abs(notches); ++i) {
            m_session->mouseButton(notches > 0 ? 4 : 5, true, TerminalKeys::modifiers(e->modifiers()));
            m_session->mouseButton(notches > 0 ? 4 : 5, false, TerminalKeys::modifiers(e->modifiers()));
        }
    } else if (screen.altScreen()) {
        // Full-screen programs without mouse reporting get arrow keys.
        for (int i = 0; i < std::abs(notches) * kWheelLines; ++i)
            m_session->sendKey(notches > 0 ? Screen::Key::Up : Screen::Key::Down, 0);
    } else {
        scrollBy(notches * kWheelLines);
    }
}

void TerminalView::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    if (m_session)
        m_session->focusChanged(true);
    // The painted frame depends on the focus, and no cell has changed that would bring a repaint.
    update();
}

void TerminalView::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    if (m_session)
        m_session->focusChanged(false);
    update();
}

// The menu key still opens the menu while a program reads the mouse, because only a menu asked for
// with the mouse is held back.
void TerminalView::contextMenuEvent(QContextMenuEvent* e)
{
    // A program that reads the mouse gets the right button instead.
    if (m_session && m_session->screen().mouseMode() != Screen::Mouse::None && !(e->modifiers() & Qt::ShiftModifier)
        && e->reason() == QContextMenuEvent::Mouse)
        return;
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copyAction = menu->addAction(tr_("Copiar"), this, &TerminalView::copy);
    copyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyAction->setEnabled(!selectedText().isEmpty());
    QAction* pasteAction = menu->addAction(tr_("Pegar"), this, &TerminalView::paste);
    pasteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    pasteAction->setEnabled(!QApplication::clipboard()->text().isEmpty());
    menu->addSeparator();
    menu->addAction(tr_("Seleccionar todo"), this, &TerminalView::selectAll);
    menu->popup(e->globalPos());
}

// ----- drops -----------------------------------------------------------------

namespace {

// One local file among the URLs is enough.
bool hasFileUrl(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& u) { return u.isLocalFile(); });
}

} // namespace

void TerminalView::dragEnterEvent(QDragEnterEvent* e)
{
    if (hasFileUrl(e->mimeData())) {
        // Always a copy, whatever the source proposes: after a move it might delete its files.
        // Hence accept() and not acceptProposedAction(), which would put the proposed action back.
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void TerminalView::dragMoveEvent(QDragMoveEvent* e)
{
    if (hasFileUrl(e->mimeData())) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

// False when the URLs give no text to insert, and dropEvent then refuses the drop. A null mime
// counts as no URLs.
bool TerminalView::receive(const QMimeData* mime)
{
    const QList<QUrl> urls = (mime && mime->hasUrls()) ? mime->urls() : QList<QUrl>{};
    if (text(urls).isEmpty())
        return false;
    onFiles(urls);
    return true;
}

void TerminalView::dropEvent(QDropEvent* e)
{
    if (!receive(e->mimeData())) {
        e->ignore();
        return;
    }
    e->setDropAction(Qt::CopyAction);
    e->accept();
    // The drop often comes from another program's window, so this one is brought forward and the
    // next keys go to the terminal.
    if (QWidget* w = window()) {
        w->activateWindow();
        w->raise();
    }
    setFocus(Qt::OtherFocusReason);
}
