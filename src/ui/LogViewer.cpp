/*
 * Builds a window that shows the latest engine log and a status line about it. The constructor
 * does all the work in order: it makes and names the controls, lays them out, fixes and places the
 * window, and only then reads the log and fills in the text.
 */
#include "LogViewer.h"

#include "run/LogSummary.h"
#include "ui/LargeTextEdit.h"
#include "ui/LongCaptionLabel.h"
#include "ui/WindowPlacement.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

LogViewer::LogViewer(const QString& workFolder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_contentFrame(new QGroupBox(u"Log File Contents"_s, this)), m_content(new LargeTextEdit(m_contentFrame)),
      m_statusFrame(new QGroupBox(u"Log File Status"_s, this)),
      m_status(new LongCaptionLabel(u"Label1"_s, m_statusFrame)), m_close(new QPushButton(u"Close"_s, this))
{
    setObjectName(u"frmViewLog"_s);
    // Closing destroys the object, so an owner must hold it through a guarded pointer such as
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"View Log File"_s);
    m_contentFrame->setObjectName(u"Frame1"_s);
    m_content->setObjectName(u"txtLogFileContent"_s);
    m_content->setAccessibleName(m_contentFrame->title());
    m_statusFrame->setObjectName(u"Frame2"_s);
    m_status->setObjectName(u"lblLogFileStatus"_s);
    // One text line high, so a long status cannot push the Close button down.
    m_status->setFixedHeight(m_status->fontMetrics().height());
    m_close->setObjectName(u"btnClose"_s);

    auto* contentLayout = new QVBoxLayout(m_contentFrame);
    contentLayout->addWidget(m_content);
    auto* statusLayout = new QHBoxLayout(m_statusFrame);
    // Stretch factors 3 and 1 give the status about three quarters of the row's width.
    statusLayout->addWidget(m_status, 3);
    statusLayout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_contentFrame, 1);
    layout->addWidget(m_statusFrame);
    layout->addLayout(buttons);
    // The size is settled before centring, which needs the final dimensions.
    setFixedSize(ClientSize);
    centreOnScreen(this);

    connect(m_close, &QPushButton::clicked, this, &QWidget::close);

    const LogViewText view = logViewForLog(readLatestLog(workFolder));
    m_content->setPlainText(view.content);
    if (view.status)
        m_status->setText(*view.status);
}
