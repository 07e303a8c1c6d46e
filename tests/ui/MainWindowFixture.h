#pragma once

#include "platform/Desktop.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <deque>
#include <memory>

// The whole content of a file, or nothing when it cannot be read.
inline QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A message box as the program set it up, recorded instead of shown.
struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
};

// The main window on a fresh temporary application folder, which is its work folder too.
// Message boxes are recorded and answered from a queue (OK when it is empty); what the desktop
// would open is recorded.
class MainWindowFixture
{
public:
    MainWindowFixture()
    {
        MessageBoxes::setAnswererForTesting([this](QMessageBox& box) {
            QPushButton* defaultButton = box.defaultButton();
            boxes.push_back({box.windowTitle(), box.text(), box.icon(), box.standardButtons(),
                             defaultButton ? box.standardButton(defaultButton) : QMessageBox::NoButton});
            if (answers.empty())
                return QMessageBox::Ok;
            const QMessageBox::StandardButton answer = answers.front();
            answers.pop_front();
            return answer;
        });
        Desktop::setRecorderForTesting([this](const QUrl& url) {
            opened.append(url);
            return openFailures.value(url);
        });
        window = std::make_unique<MainWindow>(m_app.path());
    }

    ~MainWindowFixture()
    {
        window.reset();
        MessageBoxes::setAnswererForTesting({});
        Desktop::setRecorderForTesting({});
    }

    QString folder() const { return m_app.path(); }
    QString path(const QString& name) const { return m_app.filePath(name); }
    const MainWindowControls& ui() const { return window->controls(); }

    std::unique_ptr<MainWindow> window;
    std::vector<ShownBox> boxes;
    std::deque<QMessageBox::StandardButton> answers;
    // Why the desktop fails to open a URL, for those it fails on.
    QHash<QUrl, QString> openFailures;
    QList<QUrl> opened;

private:
    QTemporaryDir m_app;
};
