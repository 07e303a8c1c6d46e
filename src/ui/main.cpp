#include "platform/Platform.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrow"));

    // Projects, logs and reports live in the application folder, and every command names them
    // relative to the current folder: make the two the same before any window exists, whatever
    // folder the program was started from.
    const QString applicationFolder = Platform::applicationFolder();
    QDir::setCurrent(applicationFolder);

    MainWindow window(applicationFolder);
    window.show();
    return QApplication::exec();
}
