// SPDX-License-Identifier: GPL-3.0-or-later
#include "launch/NewSessionForm.h"

#include <QFileInfo>

#include "base/L10n.h"
#include "catalogue/Paths.h"
#include "launch/NewSessionPaths.h"

namespace {

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

QString trimSpacesAndTabs(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (from < to && blank(text.at(from)))
        ++from;
    while (to > from && blank(text.at(to - 1)))
        --to;
    return text.mid(from, to - from);
}

QString lastComponent(const QString& folder)
{
    return QFileInfo(withoutTrailingSlash(folder)).fileName();
}

} // namespace

NewSessionForm::NewSessionForm(std::function<QString(Source)> simpleModel) : m_simpleModel(std::move(simpleModel)) {}

void NewSessionForm::appear(const ToolCheck::Status& tools)
{
    const Installed have = installed(tools);
    setSource(have.claude || !have.codex ? Source::claude : Source::codex);
}

void NewSessionForm::setSource(Source value)
{
    if (source == value)
        return;
    source = value;
    model.clear();
}

void NewSessionForm::setMode(Mode value)
{
    if (m_mode == value)
        return;
    m_mode = value;
    const auto proposed = [this](Source s) { return m_simpleModel ? m_simpleModel(s) : QString(); };
    if (value == Mode::saving) {
        complex = Engine{Source::claude, QString()};
        simple = Engine{Source::claude, proposed(Source::claude)};
    } else if (value == Mode::mixed) {
        complex = Engine{Source::claude, QString()};
        simple = Engine{Source::codex, proposed(Source::codex)};
    }
}

void NewSessionForm::chooseFolder(const QString& folder)
{
    customFolder = folder;
    if (trimmedName().isEmpty())
        name = lastComponent(folder);
}

void NewSessionForm::takeHandedFolder(const QString& folder)
{
    customFolder = folder;
    name = lastComponent(folder);
}

QString NewSessionForm::trimmedName() const
{
    return trimSpacesAndTabs(name);
}

QString NewSessionForm::base()
{
    return withoutTrailingSlash(NewSessionPaths::base());
}

QString NewSessionForm::folder() const
{
    if (customFolder)
        return *customFolder;
    return base() + u'/' + NewSessionPaths::folderName(name);
}

QString NewSessionForm::folderText() const
{
    return Paths::withTilde(folder());
}

QString NewSessionForm::chooserStart() const
{
    if (customFolder)
        return QFileInfo(withoutTrailingSlash(*customFolder)).path();
    return base();
}

NewSessionForm::Installed NewSessionForm::installed(const ToolCheck::Status& tools)
{
    return Installed{tools.claude(), tools.codex()};
}

std::optional<QString> NewSessionForm::toolProblem(const ToolCheck::Status& tools) const
{
    const bool smart = m_mode != Mode::normal;
    QList<Source> check;
    if (smart)
        check = {Source::claude, Source::codex};
    else
        check = {source};
    for (const Source tool : check) {
        const bool claude = tool == Source::claude;
        const std::optional<QString>& path = claude ? tools.claudePath : tools.codexPath;
        const QString named = toolName(tool);
        if (!path) {
            if (smart)
                return tr_("Este modo necesita Claude Code y Codex, y falta %1.").arg(named);
            return tr_("%1 no está instalado en tu equipo. Instálalo y pulsa «Buscar de nuevo» en el aviso de la "
                       "ventana principal.")
                .arg(named);
        }
        const std::optional<bool>& signedIn = claude ? tools.claudeSignedIn : tools.codexSignedIn;
        if (signedIn == false)
            return tr_("%1 está instalado, pero no has iniciado sesión. Ábrelo en una terminal y entra con tu cuenta.")
                .arg(named);
    }
    return std::nullopt;
}

bool NewSessionForm::terminalsFull(int terminalsInWindow) const
{
    return m_mode == Mode::normal && terminalsInWindow > 3;
}

QString NewSessionForm::terminalsFullMessage()
{
    return tr_("Ya hay 4 terminales abiertas en esta ventana. Cierra una pestaña para crear la sesión aquí.");
}

std::optional<NewSessionForm::Hint> NewSessionForm::hint() const
{
    if (customFolder && !NewSessionPaths::isEmptyFolder(*customFolder))
        return Hint{tr_("Se usará esa carpeta tal como está; no se le agrega nada hasta que lo pidas."),
                    HintSymbol::none};
    if (!trimmedName().isEmpty() && QFileInfo::exists(folder()))
        return Hint{tr_("Esa carpeta ya existe; se usará tal como está."), HintSymbol::info};
    return std::nullopt;
}

bool NewSessionForm::versioning() const
{
    return !customFolder || NewSessionPaths::isEmptyFolder(*customFolder);
}

bool NewSessionForm::canCreate(const ToolCheck::Status& tools, int terminalsInWindow) const
{
    return !trimmedName().isEmpty() && !toolProblem(tools) && !terminalsFull(terminalsInWindow);
}

QList<NewSessionForm::Section> NewSessionForm::modelSections() const
{
    return modelSections(source);
}

QList<NewSessionForm::Section> NewSessionForm::modelSections(Source source)
{
    const bool claude = source == Source::claude;
    const QList<Models::Option> catalogue = claude ? Models::claude() : Models::codex();
    Section main{claude ? QStringLiteral("Claude") : QStringLiteral("ChatGPT · Codex"), {}};
    Section more{tr_("Más modelos"), {}};
    for (const Models::Option& o : catalogue)
        (o.more ? more : main).options << o;
    QList<Section> out{main};
    if (!more.options.isEmpty())
        out << more;
    return out;
}

QString NewSessionForm::toolName(Source source)
{
    return sourceToolName(source);
}

QString NewSessionForm::modeDescription() const
{
    switch (m_mode) {
    case Mode::normal:
        return {};
    case Mode::saving:
        return tr_("Opcional y en pruebas (beta): cada mensaje se clasifica como simple o complejo y se envía al "
                   "modelo que elijas para cada caso. Ante la duda se usa el modelo potente; puedes repetir "
                   "cualquier respuesta con él.");
    case Mode::mixed:
        return tr_("Opcional y en pruebas (beta): una IA hace las tareas complejas y la otra las simples, y "
                   "Quorvantel le pasa el contexto de lo que hizo la otra. Las tareas simples tardan más.");
    }
    return {};
}
