#pragma once

#include "settings/ProductIdentity.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The About box: the product identity and a link to the product page, which the browser opens while
// the box stays open. OK is the default and the cancel button, so Enter and Escape close it as well.
// A fixed dialog, modeless; with the main window as parent it has no taskbar entry of its own. It
// deletes itself when closed. Given a work folder, it also says where the projects, logs and reports
// are kept.
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    // The client area at 96 dots per inch.
    static constexpr QSize ClientSize{410, 194};

    explicit AboutBox(const ProductIdentity& identity, QWidget* parent = nullptr, const QString& workFolder = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openProductPage();
    void showWorkFolder(const QString& workFolder);

    ProductIdentity m_identity;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_version;
    QLabel* m_description;
    QLabel* m_link;
    QLabel* m_workFolder;
    QPushButton* m_ok;
};
