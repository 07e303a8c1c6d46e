#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

// The project picker: lists the project files of the application folder when it is made, and on OK
// names the chosen one through projectChosen, then closes. Cancel and the close box close it without
// a word. Neither button is pressed by Enter or Escape. Modeless; it deletes itself when closed.
class ProjectPicker : public QWidget
{
    Q_OBJECT

public:
    // The client area at 96 dots per inch.
    static constexpr QSize ClientSize{308, 212};

    explicit ProjectPicker(const QString& applicationFolder, QWidget* parent = nullptr);

Q_SIGNALS:
    // The project file of the chosen entry, to be loaded by the receiver before the picker closes.
    void projectChosen(const QString& projectFilePath);

private:
    void chooseSelected();

    QString m_applicationFolder;
    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
