/*
 * Fills a list with project files and turns a selection into a path sent out by signal. OK, Enter
 * and a double click all end in chooseSelected, while Escape goes through the Cancel button. The
 * OK button's enabled state follows the selection, and key presses reach the list's event filter
 * before the list itself.
 */
#include "ProjectPicker.h"

#include "settings/ProjectCatalogue.h"
#include "ui/WindowPlacement.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Places at 96 dots per inch. The window may be resized, but the controls keep these places.
constexpr QRect ListPlace{0, 0, 308, 174};
constexpr QRect OkPlace{140, 180, 80, 26};
constexpr QRect CancelPlace{224, 180, 80, 26};

} // namespace

ProjectPicker::ProjectPicker(const QString& applicationFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), m_applicationFolder(applicationFolder), m_list(new QListWidget(this)),
      m_ok(new QPushButton(u"OK"_s, this)), m_cancel(new QPushButton(u"Cancel"_s, this))
{
    setObjectName(u"FormLoadProject"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Select A Project"_s);
    m_list->setObjectName(u"ListProjects"_s);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The entries keep the order in which listProjectFiles gives them.
    m_list->setSortingEnabled(false);
    m_list->setAccessibleName(windowTitle());
    // The filter sees the arrow keys first; the list would otherwise handle them itself and they
    // would never get to keyPressEvent.
    m_list->installEventFilter(this);
    m_ok->setObjectName(u"CommandOK"_s);
    m_ok->setDefault(true);
    m_cancel->setObjectName(u"CommandCancel"_s);
    m_cancel->setAutoDefault(true); // Enter presses it while it has the focus, as in a dialog
    m_list->setGeometry(ListPlace);
    m_ok->setGeometry(OkPlace);
    m_cancel->setGeometry(CancelPlace);
    resize(ClientSize);
    centreOnScreen(this);

    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_ok->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ProjectPicker::chooseSelected);
    connect(m_ok, &QPushButton::clicked, this, &ProjectPicker::chooseSelected);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        hide();
        close();
    });

    m_list->addItems(listProjectFiles(m_applicationFolder));
    // Adding entries selects none, so no selection signal has set this state yet.
    m_ok->setEnabled(false);
}

void ProjectPicker::keyPressEvent(QKeyEvent* event)
{
    // The keys that neither the list nor a button took.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_ok->click(); // nothing while no entry is selected: OK is disabled then
        return;
    case Qt::Key_Escape:
        m_cancel->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

bool ProjectPicker::eventFilter(QObject* watched, QEvent* event)
{
    // Steps in only while entries exist and none is selected; after that the arrow keys are the
    // list's own.
    if (watched == m_list && event->type() == QEvent::KeyPress && m_list->count() > 0 &&
        m_list->selectedItems().isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // With no current entry currentRow() is -1, which becomes row 0; a current row 3 stays
            // 3 and is selected.
            m_list->setCurrentRow(std::max(m_list->currentRow(), 0));
            // Swallows the key, or the list would also act on it and move one row further.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ProjectPicker::chooseSelected()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString path = projectFilePathForEntry(m_applicationFolder, selected.first()->text());
    // A receiver may delete the picker while it handles the signal. The guarded pointer is then
    // null, and no member may be touched after the emit.
    const QPointer<ProjectPicker> self(this);
    Q_EMIT projectChosen(path);
    if (!self)
        return;
    hide();
    close();
}
