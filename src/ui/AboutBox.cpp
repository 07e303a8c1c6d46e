#include "AboutBox.h"

#include "platform/Desktop.h"
#include "ui/AppIcon.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowPlacement.h"

#include <QDir>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int IconSize = 32;

// A plain-text label; in the given colour where one is given, else in the style's.
QLabel* makeLabel(const QString& name, QWidget* parent, const QColor& colour = QColor())
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    if (colour.isValid()) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    return label;
}

} // namespace

AboutBox::AboutBox(const ProductIdentity& identity, QWidget* parent, const QString& workFolder)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_identity(identity), m_icon(new QLabel(this)), m_title(makeLabel(u"lblTitle"_s, this, Qt::black)),
      m_version(makeLabel(u"lblVersion"_s, this)), m_description(makeLabel(u"lblDescription"_s, this, Qt::black)),
      m_link(makeLabel(u"Label1"_s, this, QColor(0, 0, 255))), m_workFolder(makeLabel(u"lblWorkFolder"_s, this)),
      m_ok(new QPushButton(u"OK"_s, this))
{
    setObjectName(u"frmAbout"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    m_icon->setObjectName(u"picIcon"_s);
    m_icon->setPixmap(appIcon().pixmap(IconSize, IconSize));
    m_icon->setFixedSize(IconSize, IconSize);
    m_icon->setAccessibleName(identity.AppTitle + u" icon"_s);
    m_description->setWordWrap(true);
    m_description->setFixedHeight(2 * m_description->fontMetrics().lineSpacing());
    m_link->setCursor(Qt::PointingHandCursor);
    m_link->installEventFilter(this);
    // Reached with Tab as well, underlined while it has the focus, and opened with Enter or Space.
    m_link->setFocusPolicy(Qt::TabFocus);
    m_link->setAccessibleDescription(u"Opens the product page in the web browser"_s);
    m_ok->setObjectName(u"cmdOK"_s);
    m_ok->setDefault(true);
    m_ok->setAutoDefault(true);

    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(16);
    layout->addWidget(m_icon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(m_title, 0, 1);
    layout->addWidget(m_version, 1, 1);
    layout->addWidget(m_description, 2, 1);
    layout->addWidget(m_link, 3, 0, 1, 2);
    layout->addWidget(m_workFolder, 4, 0, 1, 2, Qt::AlignTop);
    layout->setRowStretch(4, 1);
    layout->addWidget(m_ok, 5, 1, Qt::AlignRight);
    setTabOrder(m_link, m_ok);
    // The box opens on OK, so that Enter closes it as the default button should; the link is a Tab away.
    m_ok->setFocus(Qt::OtherFocusReason);
    setFixedSize(ClientSize);
    centreOnScreen(this);

    // Filled in this order when the box loads.
    setWindowTitle(u"About "_s + m_identity.AppTitle);
    m_version->setText(m_identity.AppVersion);
    m_title->setText(m_identity.AppTitle);
    m_description->setText(m_identity.AppDescription);
    m_link->setText(m_identity.ProductPageURL);
    showWorkFolder(workFolder);

    // OK is also the cancel button: Escape (reject) closes the box just as OK (accept) does.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_link)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_link->rect().contains(mouse->position().toPoint()))
            openProductPage();
        return true;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)
            break;
        openProductPage(); // not the default button's accept
        return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        QFont font = m_link->font();
        font.setUnderline(event->type() == QEvent::FocusIn);
        m_link->setFont(font);
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::showWorkFolder(const QString& workFolder)
{
    m_workFolder->setVisible(!workFolder.isEmpty());
    // A long path is shortened in its middle to fit the box; the whole path is its tool tip, and the
    // text can be selected and copied.
    const QString caption = u"Projects, logs and reports: "_s;
    const QFontMetrics metrics = m_workFolder->fontMetrics();
    const int width = ClientSize.width() - 2 * layout()->contentsMargins().left() - metrics.horizontalAdvance(caption);
    m_workFolder->setText(caption + metrics.elidedText(QDir::toNativeSeparators(workFolder), Qt::ElideMiddle, width));
    m_workFolder->setToolTip(QDir::toNativeSeparators(workFolder));
    m_workFolder->setAccessibleName(caption + QDir::toNativeSeparators(workFolder)); // read whole, not shortened
    m_workFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void AboutBox::openProductPage()
{
    const QString address =
        m_identity.ProductPageURL + u"?FROM=" + m_identity.ProductCode + m_identity.AppVersion + u"Help_About";
    Desktop::openUrl(QUrl(address), [box = QPointer<AboutBox>(this), address](const QString& reason) {
        if (box)
            MessageBoxes::warning(box, box->m_identity.AppTitle,
                                  u"The product page could not be opened.\n"_s + address + u": " + reason + u'.');
    });
}
