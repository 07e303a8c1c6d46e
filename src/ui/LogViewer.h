#pragma once

#include <QWidget>

class LargeTextEdit;
class LongCaptionLabel;
class QGroupBox;
class QPushButton;

// The log viewer: the engine's latest log in full, and below it the summary line (time taken,
// whether the crawl completed). It reads the log pointer file and the log in the work folder once,
// when it is made, and never writes anything: the text may be edited but is not kept.
// Modeless; it deletes itself when closed.
class LogViewer : public QWidget
{
    Q_OBJECT

public:
    // The client area at 96 dots per inch.
    static constexpr QSize ClientSize{693, 485};

    explicit LogViewer(const QString& workFolder, QWidget* parent = nullptr);

private:
    QGroupBox* m_contentFrame;
    LargeTextEdit* m_content;
    QGroupBox* m_statusFrame;
    LongCaptionLabel* m_status;
    QPushButton* m_close;
};
