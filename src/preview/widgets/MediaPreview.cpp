// SPDX-License-Identifier: GPL-3.0-or-later
#include "preview/widgets/MediaPreview.h"

#include <QAudioOutput>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QShortcut>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVideoWidget>

#include "base/L10n.h"
#include "preview/PreviewMessage.h"
#include "preview/widgets/PreviewBar.h"
#include "preview/widgets/PreviewMessageView.h"
#include "ui/widgets/ButtonStyles.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/TypeScale.h"

// Plays one media file and keeps its controls in step with the player. The constructor builds the
// page, connects the signals and only then sets the source, so that errors raised while loading
// are caught. From there the player drives the display: its duration, position and state signals
// update the slider, the times and the button, while user input goes only to the player. The first
// failure replaces the whole page with a message, and m_message being set marks that final state.
MediaPreview::MediaPreview(const QString& path, QWidget* parent) : QWidget(parent), m_path(path)
{
    setAccessibleName(tr_("Reproductor"));
    m_stack = new QStackedLayout(this);

    m_playerPage = new QWidget(this);
    auto* column = new QVBoxLayout(m_playerPage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* pictureHost = new QWidget(m_playerPage);
    m_picture = new QStackedLayout(pictureHost);
    m_audioPage = new QWidget(pictureHost);
    auto* audioColumn = new QVBoxLayout(m_audioPage);
    auto* name = new QLabel(m_audioPage);
    name->setTextFormat(Qt::PlainText);
    name->setText(PreviewMessage{path, {}, {}}.description());
    name->setFont(TypeScale::title3());
    name->setAlignment(Qt::AlignCenter);
    name->setWordWrap(true);
    m_note = new QLabel(m_audioPage);
    m_note->setAlignment(Qt::AlignCenter);
    audioColumn->addStretch(1);
    audioColumn->addWidget(m_note);
    audioColumn->addSpacing(10);
    audioColumn->addWidget(name);
    audioColumn->addStretch(1);
    // Added first, so it is the current page until the player reports that the file has video.
    m_picture->addWidget(m_audioPage);
    m_video = new QVideoWidget(pictureHost);
    m_video->setAccessibleName(tr_("Vídeo"));
    m_picture->addWidget(m_video);
    column->addWidget(pictureHost, 1);

    auto* bar = new PreviewBar(m_playerPage);
    bar->setFixedHeight(34);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 2, 12, 3);
    row->setSpacing(10);
    m_play = new StyledButton(ButtonStyle::IconButtonStyle, bar);
    m_play->setFocusPolicy(Qt::StrongFocus);
    m_slider = new QSlider(Qt::Horizontal, bar);
    m_slider->setAccessibleName(tr_("Posición"));
    // Empty until the duration is known, which leaves the slider nowhere to move.
    m_slider->setRange(0, 0);
    // The slider counts milliseconds: a single step is 1 second, a page step 10.
    m_slider->setSingleStep(1000);
    m_slider->setPageStep(10000);
    m_time = new QLabel(bar);
    m_time->setTextFormat(Qt::PlainText);
    m_time->setFont(TypeScale::monoCaption());
    m_time->setAccessibleName(tr_("Tiempo"));
    row->addWidget(m_play);
    row->addWidget(m_slider, 1);
    row->addWidget(m_time);
    column->addWidget(bar);
    m_stack->addWidget(m_playerPage);

    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_player->setAudioOutput(m_audio);
    m_player->setVideoOutput(m_video);

    connect(m_play, &QAbstractButton::clicked, this, &MediaPreview::togglePlayback);
    auto* space = new QShortcut(QKeySequence(Qt::Key_Space), this, this, &MediaPreview::togglePlayback,
                                Qt::WidgetWithChildrenShortcut);
    Q_UNUSED(space);
    connect(m_player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
        // The player counts in 64 bits and the slider in int, so the value is capped at
        // 2,147,483,647 ms, about 24.8 days.
        m_slider->setRange(0, int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
        updateTime();
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) {
        // During a drag the handle belongs to the user; playback would otherwise pull it back.
        // Setting the value here causes no seek, since seeking hangs on sliderMoved and
        // actionTriggered and not on valueChanged.
        if (!m_slider->isSliderDown())
            m_slider->setValue(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
        updateTime();
    });
    connect(m_slider, &QSlider::sliderMoved, m_player, [this](int ms) { m_player->setPosition(ms); });
    // Covers keyboard and page steps, which do not emit sliderMoved. When this signal arrives
    // sliderPosition is already the new place but value is still the old one, so the position must
    // be read. SliderMove is left out because drags are handled above.
    connect(m_slider, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            m_player->setPosition(m_slider->sliderPosition());
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaPreview::updateButton);
    connect(m_player, &QMediaPlayer::hasVideoChanged, this,
            [this](bool video) { m_picture->setCurrentWidget(video ? static_cast<QWidget*>(m_video) : m_audioPage); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error) {
        if (error != QMediaPlayer::NoError)
            fail();
    });
    // One bad file can report both an error and invalid media; fail acts on the first and ignores
    // the second.
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            fail();
    });

    // No signal has fired yet, so the button, times and note get their first content by hand.
    updateButton();
    updateTime();
    paintNote();
    // Only a regular file goes to the player: a named pipe or a device
    // would keep its reader waiting for ever.
    if (QFileInfo(path).isFile())
        m_player->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    else
        fail();
}

// The child objects are deleted after this body, so the labels and outputs that stopping may touch
// still exist.
MediaPreview::~MediaPreview()
{
    m_player->stop();
}

// Does nothing once the file has failed. From pause, playback goes on where it was; from stop, it
// begins at the start.
void MediaPreview::togglePlayback()
{
    if (m_message)
        return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void MediaPreview::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The note is a pixmap with its colour painted in, so it does not follow a new palette by
    // itself.
    if (event->type() == QEvent::PaletteChange)
        paintNote();
}

void MediaPreview::paintNote()
{
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.45f);
    m_note->setPixmap(tintedSymbol(QStringLiteral("music.note"), 64, colour, devicePixelRatioF()));
}

// Stops rather than pauses: the position returns to the start, and showing the view again does not
// resume playback.
void MediaPreview::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_player->stop();
}

// Runs its course once. The message is never removed, so this object stays in the failed state for
// good.
void MediaPreview::fail()
{
    if (m_message)
        return;
    m_player->stop();
    m_message = new PreviewMessageView(
        {m_path, tr_("No se pudo reproducir el archivo"), QStringLiteral("exclamationmark.triangle")}, this);
    m_stack->addWidget(m_message);
    m_stack->setCurrentWidget(m_message);
}

// Drops fractions of a second and treats negative times as 0. 65,000 ms gives "1:05"; 3,725,000 ms
// is 3725 s, so 1 hour, 62 % 60 = 2 minutes and 5 seconds, "1:02:05".
QString MediaPreview::clock(qint64 ms)
{
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

void MediaPreview::updateTime()
{
    m_time->setText(clock(m_player->position()) + QStringLiteral(" / ") + clock(m_player->duration()));
}

// The icon and name tell what a click will do, not the present state; paused and stopped therefore
// look the same.
void MediaPreview::updateButton()
{
    const bool playing = m_player->playbackState() == QMediaPlayer::PlayingState;
    m_play->setIcon(Symbols::icon(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    const QString name = playing ? tr_("Pausa") : tr_("Reproducir");
    m_play->setToolTip(name);
    m_play->setAccessibleName(name);
}
