/*
 * Centres a rectangle of the window's size in the available area and moves the window to its
 * corner; without a screen the window stays put.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    QRect frame(QPoint(), window->size());
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}
