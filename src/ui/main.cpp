#include "platform/AppFolders.h"
#include "settings/ProductIdentity.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrow"));
    QApplication::setApplicationVersion(productIdentity().AppVersion);
    // The desktop entry's name, so that the desktop matches the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.kestrow.Kestrow"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Edits, runs and follows website crawl projects."));
    options.addHelpOption();
    options.addVersionOption();
    options.process(app);

    // Projects, logs and reports live in the work folder, and every command names them relative to
    // the current folder: make the two the same before any window exists, whatever folder the
    // program was started from. A portable copy works in its own folder, an installed one in the
    // user's data folder.
    const AppFolders folders = runningAppFolders();
    const IoStatus entered = enterWorkFolder(folders);

    MainWindow window(folders);
    window.show();
    if (entered)
        MessageBoxes::warning(&window, window.identity().AppTitle,
                              QStringLiteral("The work folder could not be used.\n") + entered->describe());
    return QApplication::exec();
}
