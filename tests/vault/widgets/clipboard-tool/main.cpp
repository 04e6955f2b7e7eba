// SPDX-License-Identifier: GPL-3.0-or-later
// Another X client for the clipboard tests: "read" prints the clipboard's
// formats and text; "own TEXT" copies TEXT, says "owned" and keeps the
// clipboard until its standard input closes.
#include <cstdio>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (args.value(1) == QLatin1String("read")) {
        const QMimeData* data = clipboard->mimeData();
        for (const QString& format : data->formats()) {
            const QByteArray value = format == QLatin1String("text/plain") ? QByteArray() : data->data(format);
            std::printf("%s=%s\n", qPrintable(format), value.constData());
        }
        std::printf("text=%s\n", qPrintable(clipboard->text()));
        return 0;
    }
    if (args.value(1) != QLatin1String("own"))
        return 2;
    clipboard->setText(args.value(2));
    std::printf("owned\n");
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] { app.quit(); });
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}
