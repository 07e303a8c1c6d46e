#include "AccessibleInterfaces.h"

#include "ui/LargeTextEdit.h"
#include "ui/LargeTextEditAccessible.h"
#include "ui/LongCaptionLabel.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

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

// A drop-down list named by its caption, its value the entry it shows; the list that drops down (and
// the line edit of an editable one) are its children. Opening and closing are its actions. The entry
// it shows is its text as well (read only): over AT-SPI a value in words reaches no screen reader,
// while the text of a combo box is what Orca reads after its name.
class ComboBoxAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit ComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The text: the entry shown, with no selection and the cursor at its start.
    QString text(int startOffset, int endOffset) const override
    {
        const QString shown = text(QAccessible::Value);
        if (startOffset < 0 || endOffset < startOffset || startOffset > shown.size())
            return {};
        return shown.mid(startOffset, qMin<qsizetype>(endOffset, shown.size()) - startOffset);
    }
    int characterCount() const override { return int(text(QAccessible::Value).size()); }
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return {};
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        return QAccessibleWidget::text(type);
    }

    int childCount() const override { return box()->isEditable() ? 2 : 1; }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        if (box()->isEditable() && box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }

    void doAction(const QString& actionName) override
    {
        if (actionName != showMenuAction() && actionName != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* accessibleInterface(const QString& className, QObject* object)
{
    if (className == u"LargeTextEdit")
        return new LargeTextEditAccessible(static_cast<LargeTextEdit*>(object));
    if (className == u"LongCaptionLabel")
        return new LongCaptionLabelAccessible(static_cast<LongCaptionLabel*>(object));
    if (className == u"QComboBox")
        return new ComboBoxAccessible(static_cast<QComboBox*>(object));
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
