#pragma once

#include <QWidget>

class QListWidget;
class QPushButton;

// The project picker: lists the project files of the application folder when it is made, and on OK
// names the chosen one through projectChosen, then closes. Cancel and the close box close it without
// a word. OK is the default button and Cancel the escape one: Enter chooses the selected entry (or
// presses Cancel while Cancel has the focus), Escape cancels, and a double click on an entry chooses
// it. With nothing selected, the first arrow key selects the entry the list shows as current: the
// first one when the list has just taken the focus. Modeless; it deletes itself when closed.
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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseSelected();

    QString m_applicationFolder;
    QListWidget* m_list;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
