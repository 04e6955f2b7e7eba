// SPDX-License-Identifier: GPL-3.0-or-later
#include "terminals/widgets/TerminalPainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <memory>

#include <QFontMetricsF>
#include <QHashFunctions>
#include <QPaintEngine>
#include <QPainter>

#include "base/Pools.h"
#include "ui/widgets/Theme.h"

namespace {

using Screen = TerminalScreen;

// The table is built once, on first use. The static's initialisation is thread-safe, which matters
// because painters on the paint pool's threads read it too. The parts fill it without gaps: 16
// base colours, 216 cube colours from index 16, 24 greys from index 232.
const std::array<QColor, 256>& colorTable()
{
    static const std::array<QColor, 256> colors = [] {
        std::array<QColor, 256> c{};
        const QRgb base[16] = {
            0x1e1e1e, 0xd9534f, 0x5cb85c, 0xd6b84b, 0x4a8fdc, 0xb05fc7, 0x4cb3c4, 0xcfcfcf,
            0x6b6b6b, 0xff6e67, 0x7ddc7d, 0xf2d66b, 0x6fb0ff, 0xd58cf0, 0x72d8e8, 0xffffff,
        };
        // Constructing a QColor from a QRgb ignores the alpha byte, so these values come out
        // opaque although they are written without one.
        for (int i = 0; i < 16; ++i)
            c[i] = QColor(base[i]);
        const int steps[6] = {0, 95, 135, 175, 215, 255};
        // Red changes slowest and blue fastest. For i = 100: 100 / 36 = 2 gives 135, (100 / 6) % 6
        // = 4 gives 215 and 100 % 6 = 4 gives 215, so index 116 is (135, 215, 215).
        for (int i = 0; i < 216; ++i)
            c[16 + i] = QColor(steps[i / 36], steps[(i / 6) % 6], steps[i % 6]);
        // The ramp runs from 8 to 238 (i = 23: 8 + 230), so it holds neither pure black nor pure
        // white.
        for (int i = 0; i < 24; ++i)
            c[232 + i] = QColor(8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
        return c;
    }();
    return colors;
}

const QColor& foregroundColor()
{
    static const QColor c = QColor::fromRgbF(0.92f, 0.92f, 0.92f);
    return c;
}

const QColor& caretColor()
{
    static const QColor c(255, 149, 0);
    return c;
}

const QColor& selectionColor()
{
    static const QColor c(72, 104, 150);
    return c;
}

// Bands of at least this many rows are painted on the paint pool.
constexpr int kBandRows = 8;
constexpr int kMaxBands = 4;

// The bands of one paint: the GUI thread hands out bands to the paint pool
// and takes bands itself until none is left, then waits for the ones taken
// there. The shared state outlives the paint, since a pool task may start
// only after every band was taken.
class Bands
{
public:
    using Job = std::function<void(const TerminalPainter&, int band)>;

    // The painter of a paint-pool thread, made on it (fonts and prepared
    // rows are not shared between threads); the pool's threads stay, so it
    // is made once per thread.
    static const TerminalPainter& threadPainter()
    {
        // Being thread-local, the painter's unlocked caches (m_inFont, m_prepared, m_bands) are
        // touched by their own thread alone.
        thread_local const TerminalPainter painter;
        return painter;
    }

    // Blocks until every band is painted. The calling thread works with `own`, its own painter,
    // and can paint all the bands by itself when the pool is busy, so progress never depends on a
    // pool thread being free.
    static void run(const Job& job, int bands, const TerminalPainter& own)
    {
        const auto state = std::make_shared<Bands>(job, bands);
        // Starts at 1 because the calling thread is the remaining worker: four bands need three
        // tasks.
        for (int i = 1; i < bands; ++i)
            Pools::start(Pools::paints(), [state] { state->take(threadPainter()); });
        state->take(own);
        std::unique_lock lock(state->m_lock);
        // Waits for finished bands, not for handed-out ones: when take() returns here, a pool
        // thread may still be painting the band it took last.
        state->m_done.wait(lock, [&] { return state->m_finished == state->m_bands; });
    }

    Bands(const Job& job, int bands) : m_job(job), m_bands(bands) {}

private:
    // Takes bands until none is left. A task that starts late finds m_next equal to m_bands and
    // leaves without touching m_job, whose target may be gone by then.
    void take(const TerminalPainter& painter)
    {
        std::unique_lock lock(m_lock);
        while (m_next < m_bands) {
            const int band = m_next++;
            // The lock is dropped while painting; held, it would make the bands run one after
            // another.
            lock.unlock();
            m_job(painter, band);
            lock.lock();
            // Counted under the lock, so the waiting thread cannot miss the change between its
            // test and its sleep.
            if (++m_finished == m_bands)
                m_done.notify_all();
        }
    }

    const Job& m_job; // valid while a band is left: run() waits for the last
    std::mutex m_lock;
    std::condition_variable m_done;
    int m_next = 0;
    const int m_bands;
    int m_finished = 0;
};

} // namespace

// Asking for the thread's painter is enough to construct it, with its fonts. One thread may run
// several of these tasks, so another can still be without a painter; it then makes one at its
// first band.
void TerminalPainter::prepareBands()
{
    for (int i = 1; i < kMaxBands; ++i)
        Pools::start(Pools::paints(), [] { Bands::threadPainter(); });
}

// The image is itself the paint device here, so with `exposedWhole` set the bands can go straight
// into its pixels. The thread running this also takes bands, so it does not depend on other pool
// threads.
void TerminalPainter::paintAhead(QImage& image, const TerminalSnapshot& screen, const Frame& frame)
{
    QPainter p(&image);
    Bands::threadPainter().paintInBands(p, screen, frame);
}

void TerminalPainter::paintInBands(QPainter& p, const TerminalSnapshot& screen, const Frame& frame) const
{
    // From here on an empty area means the whole text area, the same meaning paint() gives it.
    const QRect area = frame.area.isEmpty() ? QRect(0, 0, frame.textWidth, frame.height) : frame.area;
    if (area.left() >= frame.textWidth) {
        // Beside the cells (under the scroll bar): nothing but the background.
        p.fillRect(area, background());
        return;
    }
    const int rows = screen.rows();
    // The constructor rounds the height up to a whole number, so the cast loses nothing and rows
    // meet exactly at multiples of h.
    const int h = int(m_cellHeight); // a whole number of pixels
    // Rows touched by the area, as a half-open range. With h = 16 and an area from y = 40 to 100,
    // 40 / 16 = 2 and 100 / 16 + 1 = 7, so rows 2 to 6 are painted. QRect's bottom is the last
    // pixel inside, hence the + 1 on the row.
    const int firstRow = std::clamp(area.top() / h, 0, rows);
    const int endRow = std::clamp(area.bottom() / h + 1, firstRow, rows);
    const int count = endRow - firstRow;
    const int bands = std::min(kMaxBands, count / kBandRows);
    // Fewer than 16 rows give at most one band, which is not worth handing out: 15 / 8 = 1, while
    // 24 rows give 3 bands and 50 rows are held to 4.
    if (bands < 2 || frame.textWidth <= 0) {
        p.fillRect(area, background());
        paint(p, screen, frame);
        return;
    }
    // Below the last row the last band goes on to the bottom of the area:
    // what that row draws past its cells lands there too.
    const int bottomPx = endRow == rows ? std::max(endRow * h, std::min(area.bottom() + 1, frame.height)) : endRow * h;
    // Whole rows over the full text width, so this can reach beyond `area` on each side.
    const QRect covered(0, firstRow * h, frame.textWidth, bottomPx - firstRow * h);
    // What the bands leave out, such as the strip under the scroll bar, gets its background here;
    // each band fills its own.
    for (const QRect& r : QRegion(area).subtracted(covered))
        p.fillRect(r, background());
    auto bandRows = [&](int band) {
        // The end of one band is computed just like the start of the next, so no row is lost or
        // painted twice as the division rounds. 50 rows in 4 bands split at 0, 12, 25, 37 and 50.
        return std::pair(firstRow + count * band / bands, firstRow + count * (band + 1) / bands);
    };
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Scaled values are rarely exact in floating point, so a tiny deviation still counts as whole.
    auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-9; };
    // Where the widget is painted on the window's own image (the raster
    // backing store) and the whole area is to be painted, the bands are
    // painted right into it; otherwise into images of the same format,
    // then copied.
    QImage* target = nullptr;
    QPoint origin;
    if (const QPaintEngine* engine = p.paintEngine();
        engine && engine->paintDevice() && engine->paintDevice()->devType() == QInternal::Image) {
        auto* image = static_cast<QImage*>(engine->paintDevice());
        // Maps the painter's coordinates to device pixels, including the widget's offset within
        // the window.
        const QTransform t = p.deviceTransform();
        const QRect band = t.mapRect(QRectF(covered)).toRect();
        // Each condition protects the address arithmetic below: 4 bytes per pixel, no rotation, a
        // scale equal to the pixel ratio, and offsets and row heights that fall on whole pixels (h
        // = 17 at ratio 1.5 gives 25.5 and is refused). The image must also contain all the bands,
        // or they would write outside its memory.
        if (frame.exposedWhole && image->depth() == 32 && t.type() <= QTransform::TxScale && whole(t.dx())
            && whole(t.dy()) && whole(h * ratio) && t.m11() == ratio && t.m22() == ratio
            && image->rect().contains(band))
            target = image;
        origin = QPoint(int(std::round(t.dx())), int(std::round(t.dy())));
    }
    const int widthPx = int(std::ceil(frame.textWidth * ratio));
    const QImage::Format format = target ? target->format() : QImage::Format_RGB32;
    // Elements that remain keep their images, so repaints of the same size allocate nothing when
    // no target is used.
    m_bands.resize(size_t(bands));
    for (int b = 0; b < bands; ++b) {
        const auto [from, to] = bandRows(b);
        // The last band also takes the pixels down to bottomPx. A fractional height is rounded up
        // so that its last row is not cut.
        const int heightPx = int(std::ceil(((b == bands - 1 ? bottomPx : to * h) - from * h) * ratio));
        QImage& image = m_bands[size_t(b)];
        if (target) {
            // A view on the rows of the window's image (no copy; the
            // image stays the engine's, untouched but for these pixels).
            const qsizetype bpl = target->bytesPerLine();
            // constBits() does not detach; bits() would copy an image whose data is shared, and
            // the bands would then land in the copy. For row 25 with h = 17 and ratio 2 the band
            // starts 850 scan lines below the origin.
            auto* bits = const_cast<uchar*>(target->constBits()) + (origin.y() + qsizetype(from * h * ratio)) * bpl
                         + origin.x() * 4;
            image = QImage(bits, widthPx, heightPx, bpl, format);
        } else if (image.size() != QSize(widthPx, heightPx) || image.format() != format) {
            // The new pixels are uninitialised; the job fills them before it draws.
            image = QImage(QSize(widthPx, heightPx), format);
        }
        // Lets the band's painter use the widget's logical coordinates, whatever the pixel ratio.
        image.setDevicePixelRatio(ratio);
    }
    // Runs on several threads at once. m_bands is the calling painter's vector, not that of
    // `painter`: each job writes only its own element and nothing resizes the vector meanwhile.
    // Fonts and prepared rows come from `painter`, the one belonging to the running thread.
    const Bands::Job job = [&](const TerminalPainter& painter, int band) {
        const auto [from, to] = bandRows(band);
        QImage& image = m_bands[size_t(band)];
        image.fill(background());
        QPainter ip(&image);
        // Moves the band's first row to the top of its image, so paint() can go on using the
        // widget's coordinates.
        ip.translate(0, -from * h);
        Frame part = frame;
        // A row more on each side, in the order the rows are painted on
        // the widget: what they draw past their cells lands as it would.
        const int top = std::max(from - 1, 0), bottom = std::min(to + 1, rows);
        part.area = QRect(0, top * h, frame.textWidth, (bottom - top) * h);
        painter.paint(ip, screen, part);
    };
    Bands::run(job, bands, *this);
    if (target) {
        for (QImage& image : m_bands)
            image = QImage(); // no view of the window's image is kept
        return;
    }
    p.save();
    // An image can be up to a pixel wider than the text area, because its size was rounded up; the
    // clip keeps that off the scroll bar's side.
    p.setClipRect(0, 0, frame.textWidth, frame.height);
    for (int b = 0; b < bands; ++b)
        p.drawImage(QPointF(0, bandRows(b).first * h), m_bands[size_t(b)]);
    p.restore();
}

// The families and the kerning must be set before the styles are copied from m_font, since later
// changes to it would not reach the copies.
TerminalPainter::TerminalPainter()
{
    m_font = QFont(Theme::monospacedFamily());
    m_font.setPointSizeF(13);
    m_font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    // Characters the monospaced font lacks come from the fonts Qt falls back
    // to; emoji first from the colour emoji font, not from a text font's
    // black-and-white drawings.
    m_font.setFamilies(Theme::withEmoji(Theme::monospacedFamily()));
    m_font.setKerning(false);
    m_bold = m_font;
    m_bold.setBold(true);
    m_italic = m_font;
    m_italic.setItalic(true);
    m_boldItalic = m_bold;
    m_boldItalic.setItalic(true);
    m_raw = QRawFont::fromFont(m_font);
    // Same order as fontOf(), so Run::font indexes both the raw fonts and the text fonts.
    for (int i = 0; i < 4; ++i)
        m_raws[i] = QRawFont::fromFont(fontOf(i));
    const QFontMetricsF metrics(m_font);
    m_cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    // Rounded up to whole pixels, which the band arithmetic relies on: a height of 17.2 becomes
    // 18. The minimum of 1 keeps the divisions by the cell height valid.
    m_cellHeight = std::max<qreal>(1, std::ceil(metrics.height()));
    m_ascent = metrics.ascent();
}

const QColor& TerminalPainter::background()
{
    static const QColor c = QColor::fromRgbF(0.1f, 0.1f, 0.1f);
    return c;
}

// ASCII is taken as present without asking the font. Other answers are remembered, negative ones
// too, as this is asked for cell after cell.
bool TerminalPainter::inTerminalFont(char32_t ch) const
{
    if (ch < 0x80)
        return true;
    const auto known = m_inFont.find(ch);
    if (known != m_inFont.end())
        return known->second;
    const bool has = m_raw.supportsCharacter(uint(ch));
    m_inFont.emplace(ch, has);
    return has;
}

// The kind bits choose how the rest is read: an index into the table, an RGB value, or otherwise
// the default, which depends on whether text or background is wanted.
QColor TerminalPainter::colorOf(uint32_t color, bool foreground) const
{
    switch (color & Screen::kKindMask) {
    case Screen::kIndexed:
        return colorTable()[color & 0xFF];
    case Screen::kRgb:
        return QColor(QRgb(color & 0xFFFFFF));
    default:
        return foreground ? foregroundColor() : background();
    }
}

const QFont& TerminalPainter::fontOf(int index) const
{
    switch (index) {
    case 1:
        return m_bold;
    case 2:
        return m_italic;
    case 3:
        return m_boldItalic;
    default:
        return m_font;
    }
}

// The hash only finds the slot; the full comparison decides, so two rows with the same hash
// replace each other instead of showing the wrong text. The reference holds until that slot is
// rebuilt or paint() clears the map, so use it before preparing the next row.
const TerminalPainter::Row& TerminalPainter::prepared(const Screen::Line& line, int cols, bool reverse,
                                                      int selectedFrom, int selectedTo) const
{
    const auto& cells = line.cells;
    const size_t n = std::min(cells.size(), size_t(cols));
    size_t key = qHashBits(cells.data(), n * sizeof(Screen::Cell), size_t(cols));
    for (const auto& m : line.marks)
        key = qHashMulti(key, m.first, qHashBits(m.second.data(), m.second.size() * sizeof(char32_t)));
    key = qHashMulti(key, reverse, selectedFrom, selectedTo);
    // A missing entry is created with cols = 0, which differs from any real width and so leads to
    // build().
    Row& row = m_prepared[key];
    const bool same = row.cols == cols && row.reverse == reverse && row.selectedFrom == selectedFrom
                      && row.selectedTo == selectedTo && row.cells.size() == n
                      && std::equal(cells.begin(), cells.begin() + std::ptrdiff_t(n), row.cells.begin())
                      && row.marks == line.marks;
    if (same)
        return row;
    row.cells.assign(cells.begin(), cells.begin() + std::ptrdiff_t(n));
    row.marks = line.marks;
    row.reverse = reverse;
    row.selectedFrom = selectedFrom;
    row.selectedTo = selectedTo;
    row.cols = cols;
    build(row);
    return row;
}

// Walks the cells from left to right, each round turning columns c to end - 1 into runs. Boxes and
// glyph positions are relative to the row's top left corner, which is why a prepared row can be
// drawn at any height.
void TerminalPainter::build(Row& row) const
{
    // The slot may still hold the runs of another row with the same hash.
    row.runs.clear();
    const auto& cells = row.cells;
    const int n = int(cells.size());
    // A single mark takes the whole row off the glyph path, and its cells are then drawn as text
    // one by one.
    const bool marked = !row.marks.empty();
    auto selected = [&row](int col) { return col >= row.selectedFrom && col < row.selectedTo; };
    auto fontIndex = [](uint8_t a) { return ((a & Screen::Bold) ? 1 : 0) + ((a & Screen::Italic) ? 2 : 0); };
    // A cell drawn from the terminal's font on the grid: narrow, of the
    // basic plane, without marks, and a glyph of that font.
    auto onGrid = [&](const Screen::Cell& x) {
        // One char16_t per character keeps the characters, glyph indexes and positions built below
        // in step.
        return x.width == 1 && !marked && (x.ch < 0xD800 || (x.ch >= 0xE000 && x.ch < 0x10000)) && inTerminalFont(x.ch);
    };
    std::vector<char16_t> chars;
    int c = 0;
    while (c < n) {
        const Screen::Cell& first = cells[size_t(c)];
        const bool sel = selected(c);
        QColor fg = colorOf(first.fg, true);
        QColor bg = colorOf(first.bg, false);
        // A reversed screen exchanges only the default colours; cells with a colour of their own
        // keep it.
        if (first.fg == 0 && row.reverse)
            fg = background();
        if (first.bg == 0 && row.reverse)
            bg = foregroundColor();
        // Halfway between text and background: white 255 on 30 gives (255 + 30) / 2 = 142. This
        // comes before the swap, so a faint reversed cell has the mixed colour as its background.
        if (first.attrs & Screen::Faint)
            fg = QColor((fg.red() + bg.red()) / 2, (fg.green() + bg.green()) / 2, (fg.blue() + bg.blue()) / 2);
        if (first.attrs & Screen::Reverse)
            std::swap(fg, bg);
        // Set last so that the selection shows over reversed and coloured cells alike; the text
        // colour stays.
        if (sel)
            bg = selectionColor();
        const bool grid = onGrid(first);
        int end = c + 1;
        if (grid) {
            while (end < n) {
                const Screen::Cell& x = cells[size_t(end)];
                // The link is compared by its value, so two neighbouring links do not join into
                // one run. The edge of the selection ends a run as well, since its background
                // changes there.
                if (x.fg != first.fg || x.bg != first.bg || x.attrs != first.attrs || x.link != first.link || !onGrid(x)
                    || selected(end) != sel)
                    break;
                ++end;
            }
        } else if (first.width == 2) {
            // A wide character takes its second column too, unless the line ends first.
            end = std::min(c + 2, n);
        }
        Run run;
        run.box = QRectF(c * m_cellWidth, 0, (end - c) * m_cellWidth, m_cellHeight);
        // Left invalid for the plain background, which paint() then skips: the caller has filled
        // it already.
        if (bg != background())
            run.background = bg;
        run.foreground = fg;
        run.attrs = first.attrs;
        run.link = first.link != 0;
        run.font = fontIndex(first.attrs);
        if (grid) {
            // Each glyph at its cell; blanks take none.
            chars.clear();
            QList<QPointF> positions;
            for (int k = c; k < end; ++k) {
                const char32_t ch = cells[size_t(k)].ch;
                if (ch == 0 || ch == U' ')
                    continue;
                chars.push_back(char16_t(ch));
                // Placed by column, not by the glyph's advance, so rounding cannot add up along
                // the line.
                positions.append(QPointF(k * m_cellWidth, m_ascent));
            }
            if (!chars.empty()) {
                const QRawFont& raw = m_raws[run.font];
                QList<quint32> indexes(qsizetype(chars.size()));
                int count = int(chars.size());
                raw.glyphIndexesForChars(reinterpret_cast<const QChar*>(chars.data()), count, indexes.data(), &count);
                // Index 0 is the missing glyph. The characters were checked against the regular
                // font only, so a bold or italic face can still lack one.
                const bool allThere = std::none_of(indexes.begin(), indexes.end(), [](quint32 g) { return g == 0; });
                if (allThere) {
                    run.glyphs.setRawFont(raw);
                    run.glyphs.setGlyphIndexes(indexes);
                    run.glyphs.setPositions(positions);
                } else {
                    // The style's font lacks one of them: drawn as text, cell by cell.
                    for (int k = c; k < end; ++k) {
                        // The copy carries the colours, attributes and link; a blank cell keeps
                        // its run without text, so its background and underline are still drawn.
                        Run one = run;
                        one.box = QRectF(k * m_cellWidth, 0, m_cellWidth, m_cellHeight);
                        const char32_t ch = cells[size_t(k)].ch;
                        if (ch && ch != U' ')
                            Screen::appendChar(one.text, ch);
                        row.runs.push_back(std::move(one));
                    }
                    // The cells already have their runs; going on to the push below would add them
                    // a second time.
                    c = end;
                    continue;
                }
            }
        } else {
            QString text;
            bool blank = true;
            for (int k = c; k < end; ++k) {
                // A cell of width 0 adds no character of its own.
                if (cells[size_t(k)].width == 0)
                    continue;
                const char32_t ch = cells[size_t(k)].ch ? cells[size_t(k)].ch : U' ';
                if (ch != U' ')
                    blank = false;
                Screen::appendChar(text, ch);
                if (marked)
                    for (const auto& m : row.marks)
                        if (m.first == k)
                            text.append(QString::fromUcs4(m.second.data(), qsizetype(m.second.size())));
            }
            if (!blank)
                run.text = text;
        }
        row.runs.push_back(std::move(run));
        c = end;
    }
    // Selected blank tail of the line.
    for (int k = std::max(n, row.selectedFrom); k < std::min(row.cols, row.selectedTo); ++k) {
        // A line can hold fewer cells than the screen has columns. With 10 cells, 80 columns and a
        // selection from 5 to 80, cells 5 to 9 were coloured above and columns 10 to 79 get their
        // runs here.
        Run tail;
        tail.box = QRectF(k * m_cellWidth, 0, m_cellWidth, m_cellHeight);
        tail.background = selectionColor();
        row.runs.push_back(std::move(tail));
    }
}

// Draws over a background the caller has already filled, and leaves its clip, pen and font set on
// the painter.
void TerminalPainter::paint(QPainter& p, const TerminalSnapshot& screen, const Frame& frame) const
{
    const bool anySelected = bool(frame.selected);
    const bool reverse = screen.reverseVideo();
    const int rows = screen.rows();
    const int cols = screen.cols();
    const int sbSize = screen.scrollbackSize();
    // Absolute number of the oldest line still kept; the live screen begins at scrolledOut().
    const int64_t firstKept = screen.scrolledOut() - sbSize;
    p.setClipRect(0, 0, frame.textWidth, frame.height);
    // Rows prepared for other looks are dropped now and then.
    if (m_prepared.size() > size_t(4 * rows + 64))
        m_prepared.clear();

    // Only the rows in the part asked for.
    int firstRow = 0, endRow = rows;
    // An area that misses the rows leaves an empty range, so only the cursor is still considered.
    if (!frame.area.isEmpty()) {
        firstRow = std::clamp(int(std::floor(frame.area.top() / m_cellHeight)), 0, rows);
        endRow = std::clamp(int(std::floor(frame.area.bottom() / m_cellHeight)) + 1, firstRow, rows);
    }
    for (int vr = firstRow; vr < endRow; ++vr) {
        const int64_t abs = screen.scrolledOut() - frame.scroll + vr;
        const Screen::Line* line;
        if (abs >= screen.scrolledOut())
            line = &screen.line(int(abs - screen.scrolledOut()));
        else if (abs >= firstKept)
            line = &screen.scrollbackLine(int(abs - firstKept));
        else
            continue;
        // The selection is one stretch of each line.
        int selectedFrom = 0, selectedTo = 0;
        // Calling an empty std::function throws, hence the test. A row without selected cells ends
        // with both bounds at cols, an empty range.
        if (anySelected) {
            int k = 0;
            while (k < cols && !frame.selected(abs, k))
                ++k;
            selectedFrom = k;
            while (k < cols && frame.selected(abs, k))
                ++k;
            selectedTo = k;
        }
        const Row& row = prepared(*line, cols, reverse, selectedFrom, selectedTo);
        const qreal y = vr * m_cellHeight;
        for (const Run& run : row.runs) {
            const QRectF box = run.box.translated(0, y);
            if (run.background.isValid())
                p.fillRect(box, run.background);
            if (!run.glyphs.glyphIndexes().isEmpty()) {
                p.setPen(run.foreground);
                // The positions already hold the columns and the baseline, so only the row's
                // offset is added.
                p.drawGlyphRun(QPointF(0, y), run.glyphs);
            } else if (!run.text.isEmpty()) {
                p.setFont(fontOf(run.font));
                p.setPen(run.foreground);
                p.drawText(QPointF(box.left(), y + m_ascent), run.text);
            }
            if (run.attrs & (Screen::Underline | Screen::DoubleUnderline)) {
                p.setPen(run.foreground);
                const qreal uy = y + m_ascent + 1.5;
                p.drawLine(QPointF(box.left(), uy), QPointF(box.right(), uy));
                if (run.attrs & Screen::DoubleUnderline)
                    p.drawLine(QPointF(box.left(), uy + 2), QPointF(box.right(), uy + 2));
            }
            // Left out under a solid underline, which is drawn at the same height.
            if (run.link && !(run.attrs & (Screen::Underline | Screen::DoubleUnderline))) {
                // Hyperlinks get a dotted underline.
                QPen dotted(run.foreground, 1, Qt::DotLine);
                p.setPen(dotted);
                const qreal uy = y + m_ascent + 1.5;
                p.drawLine(QPointF(box.left(), uy), QPointF(box.right(), uy));
            }
            if (run.attrs & Screen::Strike) {
                p.setPen(run.foreground);
                const qreal sy = y + m_cellHeight / 2;
                p.drawLine(QPointF(box.left(), sy), QPointF(box.right(), sy));
            }
        }
    }

    // The cursor, when its line is in view.
    const int cursorViewRow = screen.cursor().row + frame.scroll;
    if (screen.cursor().visible && cursorViewRow < rows && frame.running) {
        const QRectF cell(screen.cursor().col * m_cellWidth, cursorViewRow * m_cellHeight, m_cellWidth, m_cellHeight);
        if (!frame.focused) {
            p.setPen(caretColor());
            p.setBrush(Qt::NoBrush);
            // Half a pixel inwards, so the one-pixel outline stays inside the cell.
            p.drawRect(cell.adjusted(0.5, 0.5, -0.5, -0.5));
        } else {
            switch (screen.cursor().shape) {
            case Screen::CursorShape::Underline:
                p.fillRect(QRectF(cell.left(), cell.bottom() - 2, cell.width(), 2), caretColor());
                break;
            case Screen::CursorShape::Bar:
                p.fillRect(QRectF(cell.left(), cell.top(), 2, cell.height()), caretColor());
                break;
            case Screen::CursorShape::Block: {
                // The block covers the character already drawn there, so it is drawn again on top
                // in the background colour.
                p.fillRect(cell, caretColor());
                const auto& cells = screen.line(screen.cursor().row).cells;
                if (cells.empty())
                    break;
                const Screen::Cell& under =
                    cells[std::min<size_t>(size_t(std::max(screen.cursor().col, 0)), cells.size() - 1)];
                if (under.ch) {
                    p.setFont(m_font);
                    p.setPen(background());
                    p.drawText(QPointF(cell.left(), cell.top() + m_ascent), QString::fromUcs4(&under.ch, 1));
                }
                break;
            }
            }
        }
    }
}
