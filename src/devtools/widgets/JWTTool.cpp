// SPDX-License-Identifier: GPL-3.0-or-later
#include "devtools/widgets/JWTTool.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "devtools/JWTDecode.h"
#include "devtools/widgets/CodeBox.h"
#include "devtools/widgets/ErrorLine.h"
#include "devtools/widgets/LiveCompute.h"
#include "devtools/widgets/ToneLabel.h"
#include "ui/widgets/TypeScale.h"

namespace {

// Splits and decodes a token as it is edited. A change of m_token schedules m_compute, whose job
// fills a Decoded from a copy of the token, possibly on a worker thread. The function it returns
// carries that value back to the widgets, where the decoded area or the error line is shown. The
// struct holds plain values, so the decoding step needs no widget.
struct Decoded
{
    bool twoParts = false;
    QString header;
    QString payload;
    std::optional<QString> expiry;
};

} // namespace

JWTTool::JWTTool(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_token = new CodeBox(tr_("Token JWT"), true, QStringLiteral("txt"), true, this);
    m_token->setBoxHeight(120);
    column->addWidget(m_token);

    m_decoded = new QWidget(this);
    auto* decodedColumn = new QVBoxLayout(m_decoded);
    decodedColumn->setContentsMargins(0, 0, 0, 0);
    decodedColumn->setSpacing(10);
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(12);
    m_header = new CodeBox(tr_("Encabezado"), false, QStringLiteral("json"), false, m_decoded);
    m_payload = new CodeBox(tr_("Contenido (payload)"), false, QStringLiteral("json"), false, m_decoded);
    boxes->addWidget(m_header, 1);
    boxes->addWidget(m_payload, 1);
    decodedColumn->addLayout(boxes, 1);
    m_expiry = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(), QStringLiteral("clock"), m_decoded);
    decodedColumn->addWidget(m_expiry);
    m_note = new ToneLabel(ToolLook::Tone::secondary, TypeScale::caption(), {}, m_decoded);
    m_note->setText(JWTDecode::signatureNote());
    decodedColumn->addWidget(m_note);
    column->addWidget(m_decoded, 1);

    m_error = new ErrorLine(this);
    column->addWidget(m_error);
    column->addStretch(0);

    m_compute = new LiveCompute(
        [this] {
            const QString token = m_token->text();
            LiveCompute::Job job;
            job.size = token.size();
            job.work = [this, token]() -> std::function<void()> {
                Decoded d;
                const QStringList parts = JWTDecode::parts(token);
                // Two parts are enough to show header and payload, so a token without its
                // signature part is decoded too. With fewer, the strings stay empty and expiry
                // stays unset.
                d.twoParts = parts.size() >= 2;
                if (d.twoParts) {
                    d.header = JWTDecode::decode(parts.at(0));
                    d.payload = JWTDecode::decode(parts.at(1));
                    // The current time goes in as seconds with the fraction kept: 1500
                    // milliseconds become 1.5.
                    d.expiry = JWTDecode::expiry(parts, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
                }
                // An empty box is not an error and brings up no message, while a non-empty token
                // with a single part does.
                const bool showError = !d.twoParts && !token.isEmpty();
                return [this, d, showError] {
                    // Hiding the container takes both boxes, the expiry and the signature note
                    // with it.
                    m_decoded->setVisible(d.twoParts);
                    m_header->setText(d.header);
                    m_payload->setText(d.payload);
                    m_expiry->setText(d.expiry.value_or(QString()));
                    m_expiry->setVisible(d.expiry.has_value());
                    m_error->setMessage(showError ? std::optional(JWTDecode::tooFewPartsText()) : std::nullopt);
                };
            };
            return job;
        },
        this);
    connect(m_token, &CodeBox::textChanged, m_compute, &LiveCompute::schedule);
    // This first run also settles what is visible, as the constructor itself leaves m_decoded
    // unhidden.
    m_compute->runNow();
}
