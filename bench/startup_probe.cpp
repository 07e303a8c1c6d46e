// Starts a window the way the program starts, prints "painted" when the window has first been
// painted, and quits. Built twice: with the main window, and with a minimal window for comparison.
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTimer>

#include <cstdio>

#ifdef PROBE_MINIMAL
#include <QLabel>
#include <QMainWindow>
#else
#include "platform/Platform.h"
#include "ui/MainWindow.h"
#endif

namespace {

class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, qApp, [] {
                std::puts("painted");
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
#ifdef PROBE_MINIMAL
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Minimal window"), &window));
    window.resize(583, 493);
#else
    const QString applicationFolder = Platform::applicationFolder();
    QDir::setCurrent(applicationFolder);
    MainWindow window(applicationFolder);
#endif
    FirstPaint probe;
    window.installEventFilter(&probe);
    window.show();
    return QApplication::exec();
}
