// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QStackedLayout;
class QVideoWidget;
class PreviewMessageView;
class StyledButton;

// Plays an audio or video file (the extensions of MediaFile): the picture
// of a video, or the file's name for audio, above a bar with play/pause,
// the position slider and the times. Nothing plays until asked; playback
// stops when the view is hidden or goes. A file that cannot be played
// shows "No se pudo reproducir el archivo".
class MediaPreview : public QWidget
{
    Q_OBJECT

public:
    explicit MediaPreview(const QString& path, QWidget* parent = nullptr);
    ~MediaPreview() override;

    QString path() const { return m_path; }

    QMediaPlayer* player() const { return m_player; }
    StyledButton* playButton() const { return m_play; }
    QSlider* positionSlider() const { return m_slider; }
    QLabel* timeLabel() const { return m_time; }
    // The message once the file turned out unplayable; null otherwise.
    PreviewMessageView* message() const { return m_message; }

    void togglePlayback();

    // "m:ss" (or "h:mm:ss") of a time in milliseconds.
    static QString clock(qint64 ms);

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fail();
    void updateTime();
    void updateButton();
    void paintNote();

    QString m_path;
    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_audio = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_playerPage = nullptr;
    QStackedLayout* m_picture = nullptr;
    QVideoWidget* m_video = nullptr;
    QWidget* m_audioPage = nullptr;
    QLabel* m_note = nullptr;
    StyledButton* m_play = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_time = nullptr;
    PreviewMessageView* m_message = nullptr;
};
