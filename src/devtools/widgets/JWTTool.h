// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class CodeBox;
class ErrorLine;
class LiveCompute;
class ToneLabel;

// The JWT decoder: the token box, and the decoded header and payload with
// the expiry and the note that the signature is not checked, or the
// three-parts message.
class JWTTool : public QWidget
{
    Q_OBJECT

public:
    explicit JWTTool(QWidget* parent = nullptr);

    CodeBox* token() const { return m_token; }
    QWidget* decoded() const { return m_decoded; }
    CodeBox* header() const { return m_header; }
    CodeBox* payload() const { return m_payload; }
    ToneLabel* expiryLabel() const { return m_expiry; }
    ToneLabel* signatureNote() const { return m_note; }
    ErrorLine* errorLine() const { return m_error; }

private:
    CodeBox* m_token;
    QWidget* m_decoded;
    CodeBox* m_header;
    CodeBox* m_payload;
    ToneLabel* m_expiry;
    ToneLabel* m_note;
    ErrorLine* m_error;
    LiveCompute* m_compute;
};
