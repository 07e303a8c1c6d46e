#include "ProjectPicker.h"

#include "settings/ProjectCatalogue.h"
#include "ui/WindowPlacement.h"

#include <QListWidget>
#include <QPointer>
#include <QPushButton>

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
    m_list->setSortingEnabled(false);
    m_list->setAccessibleName(windowTitle());
    m_ok->setObjectName(u"CommandOK"_s);
    m_cancel->setObjectName(u"CommandCancel"_s);
    m_list->setGeometry(ListPlace);
    m_ok->setGeometry(OkPlace);
    m_cancel->setGeometry(CancelPlace);
    resize(ClientSize);
    centreOnScreen(this);

    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_ok->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(m_ok, &QPushButton::clicked, this, &ProjectPicker::chooseSelected);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        hide();
        close();
    });

    m_list->addItems(listProjectFiles(m_applicationFolder));
    m_ok->setEnabled(false);
}

void ProjectPicker::chooseSelected()
{
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    const QString path = projectFilePathForEntry(m_applicationFolder, selected.first()->text());
    const QPointer<ProjectPicker> self(this);
    Q_EMIT projectChosen(path);
    if (!self)
        return;
    hide();
    close();
}
