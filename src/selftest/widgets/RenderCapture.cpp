// SPDX-License-Identifier: GPL-3.0-or-later
#include "selftest/widgets/RenderCapture.h"

#include <QBuffer>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include "base/L10n.h"

void RenderCapture::settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QWidget* RenderCapture::host(QWidget* content, QSize size, const QColor& background)
{
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->setWindowTitle(QStringLiteral("Quorvantel AI"));
    window->setFixedSize(size);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, background);
    window->setPalette(palette);
    auto* layout = new QGridLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setParent(window);
    content->setFixedSize(size);
    layout->addWidget(content, 0, 0, Qt::AlignCenter);
    window->show();
    // Behind every other window; the offscreen platform has no order.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        window->lower();
    return window;
}

QImage RenderCapture::grab(QWidget* window)
{
    return window->grab().toImage();
}

bool RenderCapture::write(const QImage& image, const QString& output, QTextStream& out, QTextStream& err)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (image.isNull() || !image.save(&buffer, "PNG"))
            png.clear();
    }
    if (png.isEmpty()) {
        err << tr_("No se pudo convertir la captura en PNG.") << '\n';
        err.flush();
        return false;
    }
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        err << tr_("No se pudo escribir la captura en %1: %2").arg(output, file.errorString()) << '\n';
        err.flush();
        return false;
    }
    out << "ok " << output << '\n';
    out.flush();
    return true;
}
