// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QTest>

#include "ViewFixture.h"
#include "preview/MediaFile.h"
#include "preview/widgets/MediaPreview.h"
#include "preview/widgets/PreviewMessageView.h"
#include "ui/widgets/ButtonStyles.h"

// Checks which names count as media and how the preview loads, plays, stops and reports failure.
// Sound files come from `wavTone`, with the length in milliseconds, and go through `Files` to a
// `MediaPreview`. Its player finds the duration in the background, so the tests wait for a
// duration or a message before they go on.
TEST(MediaPreview, PlaysTheSystemViewersAudioAndVideoExtensions)
{
    // `a.MOV` shows that the case of the extension does not matter.
    for (const char* name : {"a.mp4", "a.MOV", "a.m4v", "a.mp3", "a.m4a", "a.wav", "a.aiff", "a.aac"})
        EXPECT_TRUE(MediaFile::isMedia(QString::fromLatin1(name))) << name;
    for (const char* name : {"a.docx", "a.pages", "a.rtfd", "a.ogg", "a"})
        EXPECT_FALSE(MediaFile::isMedia(QString::fromLatin1(name))) << name;
}

TEST(MediaPreview, ReadsTheDurationAndStopsWhenTheViewGoes)
{
    Files files;
    const QString path = files.write(QStringLiteral("tono.wav"), wavTone(1500));
    // Created on the heap because the test deletes the view itself and watches what the player
    // does meanwhile.
    auto* view = new MediaPreview(path);
    view->show();
    // A message also ends the wait, so a failed load is reported by the next line instead of after
    // 15 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->player()->duration() > 0 || view->message(); }, 15000));
    ASSERT_EQ(view->message(), nullptr);
    EXPECT_NEAR(view->player()->duration(), 1500, 100);
    EXPECT_EQ(view->positionSlider()->maximum(), view->player()->duration());
    // Seconds are cut, not rounded: 1500 ms reads 0:01.
    EXPECT_EQ(view->timeLabel()->text(), QStringLiteral("0:00 / 0:01"));
    EXPECT_EQ(view->playButton()->accessibleName(), QStringLiteral("Reproducir"));

    view->playButton()->click();
    EXPECT_EQ(view->player()->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(view->playButton()->accessibleName(), QStringLiteral("Pausa"));
    // Hiding has to stop playback, not merely pause it.
    view->hide();
    EXPECT_EQ(view->player()->playbackState(), QMediaPlayer::StoppedState);

    view->show();
    view->playButton()->click();
    // The handler must be connected before the deletion and write to a local variable, since view
    // and player are gone when the result is read.
    QMediaPlayer* player = view->player();
    bool stopped = false;
    QObject::connect(player, &QMediaPlayer::playbackStateChanged,
                     [&](QMediaPlayer::PlaybackState state) { stopped = state == QMediaPlayer::StoppedState; });
    delete view;
    EXPECT_TRUE(stopped);
}

TEST(MediaPreview, WhatCannotBePlayedShowsTheMessage)
{
    Files files;
    for (const QString& path :
         {files.write(QStringLiteral("roto.mp3"), QByteArray(2048, '\x01')), files.fifo(QStringLiteral("tubo.wav")),
          QStringLiteral("/dev/zero"), files.path(QStringLiteral("nada.mp4"))}) {
        MediaPreview view(path);
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.message() != nullptr; }, 15000)) << path.toStdString();
        EXPECT_EQ(view.message()->titleLabel()->text(), QStringLiteral("No se pudo reproducir el archivo"));
        // After a failure the play button must not start anything.
        view.playButton()->click();
        EXPECT_NE(view.player()->playbackState(), QMediaPlayer::PlayingState);
    }
}

TEST(MediaPreview, Renders)
{
    Files files;
    // 65 seconds give a time with a minute in it.
    const QString path = files.write(QStringLiteral("Grabación de la reunión.wav"), wavTone(65000));
    for (const bool dark : {false, true}) {
        MediaPreview view(path);
        view.resize(820, 660);
        view.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.player()->duration() > 0; }, 15000));
        renderPng(view, QStringLiteral("preview-media"), dark);
    }
}
