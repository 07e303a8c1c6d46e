#include "AccessibleInterfaces.h"

#include "ui/LargeTextEdit.h"
#include "ui/LargeTextEditAccessible.h"
#include "ui/LongCaptionLabel.h"

#include <QAccessibleWidget>

using namespace Qt::StringLiterals;

namespace {

// A label as a screen reader speaks it: its name is its whole caption, with no ampersand taken for a
// mnemonic and no copy made.
class LongCaptionLabelAccessible : public QAccessibleWidget
{
public:
    explicit LongCaptionLabelAccessible(LongCaptionLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const LongCaptionLabel*>(widget())->text();
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface* accessibleInterface(const QString& className, QObject* object)
{
    if (className == u"LargeTextEdit")
        return new LargeTextEditAccessible(static_cast<LargeTextEdit*>(object));
    if (className == u"LongCaptionLabel")
        return new LongCaptionLabelAccessible(static_cast<LongCaptionLabel*>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
