// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

class QWidget;

// A folder of real files for one test.
class Files
{
public:
    QString path(const QString& name) const;
    QString write(const QString& name, const QByteArray& data) const;
    // A named pipe without a writer.
    QString fifo(const QString& name) const;
    // `image` saved in the format the name's extension gives.
    QString image(const QString& name, const QImage& image) const;

private:
    QTemporaryDir m_dir;
};

// A gradient with a few shapes, so scaling and cropping show.
QImage sampleImage(int width, int height, bool alpha = false);

// A mono 16-bit PCM WAV file of `ms` milliseconds of a tone.
QByteArray wavTone(int ms);

// Shows `widget` in the light or the dark palette, grabs it (once `ready`
// holds for the picture, when given; up to 20 s) and saves it as
// <name>-<light|dark>.png in the build folder, for a reviewer to look at.
// Returns the picture; a null image when it could not be saved.
QImage renderPng(QWidget& widget, const QString& name, bool dark, const std::function<bool(const QImage&)>& ready = {});

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the desktop's opening of the given schemes for as long as it lives
// and records every address it is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    explicit UrlRecorder(const QStringList& schemes);
    ~UrlRecorder() override;

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url);

private:
    QStringList m_schemes;
};

// A PDF of `pages` pages of text with links to the given addresses.
QByteArray pdfWithLinks(const QStringList& links, int pages);
