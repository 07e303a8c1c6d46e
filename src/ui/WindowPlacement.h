#pragma once

class QWidget;

// Moves a window that is not shown yet to the centre of its screen's available area.
void centreOnScreen(QWidget* window);
