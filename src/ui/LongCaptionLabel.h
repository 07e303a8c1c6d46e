#pragma once

#include <QLabel>

// A plain-text label whose caption may be as long as a whole log. QLabel lays out and draws all of
// its text, which takes seconds for megabytes; this one lays out and draws only the beginning that
// can show in its box, word-wrapped from the top left. text() is the whole caption all the same, and
// so is the name that assistive technology reads.
class LongCaptionLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LongCaptionLabel(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The beginning of the caption that is laid out: more than any box on a screen can show.
    QString shownText() const;
};
