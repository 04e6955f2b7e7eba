// SPDX-License-Identifier: GPL-3.0-or-later
#include "codepane/widgets/VersionsPaneView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/L10n.h"
#include "codepane/widgets/VersionListModel.h"
#include "ui/widgets/Labels.h"
#include "ui/widgets/Symbols.h"
#include "ui/widgets/Theme.h"
#include "ui/widgets/TypeScale.h"
#include "workspace/CodeWorkspaceModel.h"

namespace {

// A commit row: the subject in up to two lines, then the hash and date in
// the small secondary font. The first row is a plain label with a symbol.
class VersionDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height has to match what paint() uses: 4 pixels above and below, one or two subject
    // lines, a gap of 2 and the detail line. With line spacings of 16 and 13, a two-line subject
    // gives 8 + 32 + 2 + 13 = 55.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() == 0)
            return QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics subject(TypeScale::callout());
        const QFontMetrics detail(TypeScale::caption2());
        // Takes off the 8 pixels paint() leaves on each side, and never goes below 60, so that a
        // very narrow list still wraps at a usable width.
        const int width = std::max(60, option.rect.width() - 16);
        const QRect bound = subject.boundingRect(QRect(0, 0, width, 1000), Qt::TextWordWrap,
                                                 index.data(VersionListModel::SubjectRole).toString());
        // Counts the wrapped lines by height and holds the result between 1 and 2: a bound of 48
        // at a spacing of 16 is three lines and counts as two, while an empty subject still gets
        // one. The inner max keeps the division from a zero spacing.
        const int lines = std::min(2, std::max(1, bound.height() / std::max(1, subject.lineSpacing())));
        return {width, 8 + lines * subject.lineSpacing() + 2 + detail.lineSpacing()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (index.row() == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // With the text cleared, the style draws only the row's background and selection; the
        // words are drawn by hand on top.
        opt.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        const QRect inner = option.rect.adjusted(8, 4, -8, -4);
        painter->save();
        const QFont subjectFont = TypeScale::callout();
        const QFontMetrics fm(subjectFont);
        painter->setFont(subjectFont);
        painter->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // Two lines at most, the second elided: laid out by hand so that
        // the text is never taken for markup.
        QTextLayout layout(index.data(VersionListModel::SubjectRole).toString(), subjectFont);
        layout.beginLayout();
        int y = inner.top();
        QString rest;
        for (int n = 0; n < 2; ++n) {
            // Gives an invalid line once the text is used up, so a short subject takes one line
            // and the detail moves up beneath it. Lines can only be created between beginLayout
            // and endLayout.
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width has to be set before the line's start and length are read, since it
            // decides where the line breaks.
            line.setLineWidth(inner.width());
            // The first line takes just its own part. The second takes everything left (-1), so
            // that eliding has the overflow to cut and shows the dots.
            const QString text = layout.text().mid(line.textStart(), n == 1 ? -1 : line.textLength());
            painter->drawText(QPoint(inner.left(), y + fm.ascent()),
                              n == 1 ? fm.elidedText(text, Qt::ElideRight, inner.width()) : text.trimmed());
            y += fm.lineSpacing();
        }
        layout.endLayout();
        const QFont detailFont = TypeScale::caption2();
        painter->setFont(detailFont);
        QColor secondary = pal.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // The fainter tone is made from the row's own text colour, so it suits selected and
        // unselected rows alike.
        secondary.setAlphaF(0.6);
        painter->setPen(secondary);
        painter->drawText(QRect(inner.left(), y + 2, inner.width(), QFontMetrics(detailFont).lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, index.data(VersionListModel::DetailRole).toString());
        painter->restore();
    }
};

// A click on the list's empty part empties the selection.
class VersionList final : public QListView
{
public:
    using QListView::QListView;

protected:
    // Clearing the selection sends selectionChanged, through which the pane tells the model that
    // nothing is shown. The base class is not called for such a click.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!indexAt(event->position().toPoint()).isValid()) {
            clearSelection();
            return;
        }
        QListView::mousePressEvent(event);
    }
};

} // namespace

QString VersionsPaneView::noGitText()
{
    return tr_("Para ver las versiones hace falta git. Instálalo con el gestor de paquetes de tu sistema (por "
               "ejemplo: sudo apt install git).");
}

// Builds all three faces once and keeps them; sync() only switches between them and fills the list
// face. The order in which they are added is their number in face() and sync(): 0 no git, 1
// inactive, 2 list.
VersionsPaneView::VersionsPaneView(CodeWorkspaceModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("versionsPane"));
    m_faces = new QStackedLayout(this);

    // No git.
    auto* noGit = new QWidget(this);
    auto* noGitLayout = new QVBoxLayout(noGit);
    noGitLayout->setContentsMargins(8, 8, 8, 8);
    auto* noGitLabel = Labels::secondary(noGitText(), noGit);
    noGitLabel->setFont(TypeScale::caption());
    noGitLabel->setObjectName(QStringLiteral("noGitText"));
    noGitLayout->addWidget(noGitLabel);
    noGitLayout->addStretch(1);
    m_faces->addWidget(noGit);

    // Not a repository.
    auto* inactive = new QWidget(this);
    auto* inactiveLayout = new QVBoxLayout(inactive);
    inactiveLayout->setContentsMargins(8, 8, 8, 8);
    inactiveLayout->setSpacing(8);
    QLabel* inactiveText = Labels::plain(tr_("Esta carpeta aún no guarda versiones."), inactive);
    inactiveText->setFont(TypeScale::caption());
    inactiveLayout->addWidget(inactiveText);
    m_activate = new QPushButton(tr_("Activar versiones"), inactive);
    m_activate->setObjectName(QStringLiteral("activateVersions"));
    inactiveLayout->addWidget(m_activate, 0, Qt::AlignLeft);
    inactiveLayout->addStretch(1);
    m_faces->addWidget(inactive);
    connect(m_activate, &QPushButton::clicked, this, [this] { m_model.activateVersions(); });

    // The list.
    auto* listFace = new QWidget(this);
    auto* listLayout = new QVBoxLayout(listFace);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto* top = new QVBoxLayout;
    top->setContentsMargins(8, 0, 8, 6);
    top->setSpacing(6);
    m_note = new QLineEdit(listFace);
    m_note->setObjectName(QStringLiteral("versionNote"));
    m_note->setPlaceholderText(tr_("Nota de la versión (opcional)"));
    m_note->setAccessibleName(tr_("Nota de la versión (opcional)"));
    top->addWidget(m_note);
    m_save = new QPushButton(Symbols::icon(QStringLiteral("checkmark.seal")), tr_("Guardar versión"), listFace);
    m_save->setObjectName(QStringLiteral("saveVersion"));
    top->addWidget(m_save);
    listLayout->addLayout(top);
    // The note is in the model as soon as it is typed, which is why saveVersion() is called
    // without it. The comparison stops the echo when sync() sets the field from the model.
    connect(m_note, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != m_model.versionNote())
            m_model.setVersionNote(text);
    });
    connect(m_save, &QPushButton::clicked, this, [this] { m_model.saveVersion(); });

    m_filterRow = new QWidget(listFace);
    auto* filter = new QHBoxLayout(m_filterRow);
    filter->setContentsMargins(10, 0, 10, 4);
    filter->setSpacing(6);
    auto* filterIcon = new QLabel(m_filterRow);
    // A label keeps a finished pixmap rather than an icon, so the drawing is given to
    // Theme::follow as a function that can be run again.
    Theme::follow(filterIcon, [filterIcon] {
        filterIcon->setPixmap(Symbols::icon(QStringLiteral("clock.arrow.circlepath")).pixmap(QSize(11, 11)));
    });
    filter->addWidget(filterIcon);
    m_filterLabel = new QLabel(m_filterRow);
    // The filter's text comes from the model and could look like markup; it is shown as it is.
    m_filterLabel->setTextFormat(Qt::PlainText);
    m_filterLabel->setFont(TypeScale::caption());
    // Ignoring the text's own width lets a long filter be cut off instead of forcing the side bar
    // wider.
    m_filterLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    filter->addWidget(m_filterLabel, 1);
    m_clearFilter = new QToolButton(m_filterRow);
    m_clearFilter->setObjectName(QStringLiteral("clearFilter"));
    m_clearFilter->setAutoRaise(true);
    m_clearFilter->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill")));
    m_clearFilter->setToolTip(tr_("Quitar el filtro"));
    m_clearFilter->setAccessibleName(tr_("Quitar el filtro"));
    filter->addWidget(m_clearFilter);
    listLayout->addWidget(m_filterRow);
    connect(m_clearFilter, &QToolButton::clicked, this, [this] { m_model.clearHistoryFilter(); });

    m_listModel = new VersionListModel(this);
    m_list = new VersionList(listFace);
    m_list->setObjectName(QStringLiteral("versionList"));
    m_list->setAccessibleName(tr_("Versiones"));
    // Creates the selection model used in the connection below, so it has to come first.
    m_list->setModel(m_listModel);
    m_list->setItemDelegate(new VersionDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setIconSize(QSize(14, 14));
    // Rows differ in height, from one line to three, so scrolling by whole rows would jump
    // unevenly.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listLayout->addWidget(m_list, 1);
    m_faces->addWidget(listFace);
    // The way from the list to the model. Selections set by sync() and syncSelection() are skipped
    // through m_syncing, as they come from the model and would otherwise be sent back to it.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_syncing)
            return;
        const QModelIndexList rows = m_list->selectionModel()->selectedIndexes();
        if (rows.isEmpty()) {
            // No selected row means that nothing is shown, which is different from showing the
            // unsaved changes.
            m_model.select(std::nullopt);
            return;
        }
        const QString hash = rows.first().data(VersionListModel::HashRole).toString();
        // The first row has an empty hash and stands for the unsaved changes; another row passes
        // on its commit's hash.
        m_model.select(hash.isEmpty() ? CodeWorkspaceModel::Showing::changes()
                                      : CodeWorkspaceModel::Showing::commit(hash));
    });
    // Comes last because it reaches into the widgets and the list model created above.
    sync();
}

int VersionsPaneView::face() const
{
    return m_faces->currentIndex();
}

// Brings the widgets in line with the model and can be called at any time. The faces without a
// list return early, leaving the note, filter and rows as they were until the list is shown again.
void VersionsPaneView::sync()
{
    switch (m_model.versionsPane()) {
    case CodeWorkspaceModel::VersionsPane::noGit:
        m_faces->setCurrentIndex(0);
        return;
    case CodeWorkspaceModel::VersionsPane::inactive:
        m_faces->setCurrentIndex(1);
        return;
    case CodeWorkspaceModel::VersionsPane::list:
        m_faces->setCurrentIndex(2);
        break;
    }
    // Leaves an equal text alone, so that the cursor stays in place while the user types.
    if (m_note->text() != m_model.versionNote())
        m_note->setText(m_model.versionNote());
    const std::optional<QString>& filter = m_model.historyFilter();
    m_filterRow->setVisible(filter.has_value());
    m_filterLabel->setText(filter.value_or(QString()));
    m_filterLabel->setToolTip(filter.value_or(QString()).toHtmlEscaped());
    m_syncing = true;
    // Passing the present time each time keeps the dates in words up to date even when the commits
    // are the same. Selection changes during the call are not taken for the user's choice.
    m_listModel->setCommits(m_model.commits(), QDateTime::currentDateTimeUtc());
    m_syncing = false;
    // New commits reset the list and lose its selection, so the row is looked up afresh by hash;
    // its number may have moved.
    syncSelection();
}

// The way from the model to the list: finds the row for `showing` and selects it, or clears the
// selection when there is none. The model's own choice is not altered.
void VersionsPaneView::syncSelection()
{
    m_syncing = true;
    const CodeWorkspaceModel::Showing& showing = m_model.showing();
    // -1 stands for no row, since 0 is the unsaved changes. rowOf() gives 0 for an unknown hash,
    // so a commit that is not in the list must keep -1; taking the 0 would mark the unsaved
    // changes instead.
    int row = -1;
    if (showing.what == CodeWorkspaceModel::Showing::Case::changes)
        row = 0;
    else if (showing.what == CodeWorkspaceModel::Showing::Case::commit && m_listModel->rowOf(showing.hash) > 0)
        row = m_listModel->rowOf(showing.hash);
    if (row < 0)
        m_list->selectionModel()->clearSelection();
    else if (!m_list->selectionModel()->isSelected(m_listModel->index(row)))
        m_list->selectionModel()->setCurrentIndex(m_listModel->index(row), QItemSelectionModel::ClearAndSelect);
    // From here on, selection changes count as the user's again.
    m_syncing = false;
}
