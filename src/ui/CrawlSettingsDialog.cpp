#include "CrawlSettingsDialog.h"

#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using EngineContract::CrawlSetting;
using EngineContract::CrawlSettingGroup;
using EngineContract::CrawlSettingRow;
using EngineContract::CrawlSettings;

namespace {

// "(default 16)", "(default 0 ms)", "(default on)".
QString defaultText(const CrawlSettingRow& row)
{
    if (row.yesNo)
        return row.defaultValue ? u"(default on)"_s : u"(default off)"_s;
    return u"(default "_s + row.valueText(row.defaultValue) + (row.unit.isEmpty() ? QString() : u' ' + row.unit) + u')';
}

} // namespace

CrawlSettingsDialog::CrawlSettingsDialog(const CrawlSettings& settings, const QString& title, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(u"frmCrawlSettings"_s);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    for (const CrawlSettingGroup group :
         {CrawlSettingGroup::Politeness, CrawlSettingGroup::Limits, CrawlSettingGroup::Checks}) {
        auto* box = new QGroupBox(EngineContract::crawlSettingGroupName(group), this);
        auto* form = new QFormLayout(box);
        for (const CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
            if (row.group != group)
                continue;
            const size_t at = size_t(row.setting);
            auto* fieldRow = new QHBoxLayout;
            auto* hint = new QLabel(defaultText(row), box);
            QWidget* field = nullptr;
            if (row.yesNo) {
                m_switches[at] = new QCheckBox(row.label, box);
                field = m_switches[at];
                form->addRow(fieldRow);
            } else {
                m_numbers[at] = new QLineEdit(box);
                m_numbers[at]->setMaxLength(12);
                m_numbers[at]->setFixedWidth(m_numbers[at]->fontMetrics().horizontalAdvance(u"0000000000"_s));
                field = m_numbers[at];
                const QString caption = row.label + (row.unit.isEmpty() ? QString() : u" (" + row.unit + u')') + u':';
                auto* label = new QLabel(caption, box);
                label->setBuddy(field);
                form->addRow(label, fieldRow);
            }
            field->setObjectName(row.key);
            field->setToolTip(row.meaning);
            // A screen reader says the default and the range with the field's name.
            field->setAccessibleDescription(defaultText(row) + u"; " + row.rangeText());
            fieldRow->addWidget(field);
            fieldRow->addWidget(hint);
            fieldRow->addStretch();
        }
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* defaults = buttons->addButton(u"Restore Defa&ults"_s, QDialogButtonBox::ResetRole);
    defaults->setObjectName(u"cmdDefaults"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"cmdOK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cmdCancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &CrawlSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CrawlSettingsDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &CrawlSettingsDialog::restoreDefaults);
    layout->addWidget(buttons);
    showSettings(settings);
}

void CrawlSettingsDialog::showSettings(const CrawlSettings& settings)
{
    for (const CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
        const size_t at = size_t(row.setting);
        if (row.yesNo)
            m_switches[at]->setChecked(settings.value(row.setting) != 0);
        else
            m_numbers[at]->setText(row.valueText(settings.value(row.setting)));
    }
}

void CrawlSettingsDialog::restoreDefaults()
{
    showSettings(CrawlSettings());
}

void CrawlSettingsDialog::accept()
{
    CrawlSettings settings;
    for (const CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
        const size_t at = size_t(row.setting);
        if (row.yesNo) {
            settings.set(row.setting, m_switches[at]->isChecked() ? 1 : 0);
            continue;
        }
        const std::optional<qint64> value = row.parseValue(m_numbers[at]->text());
        if (!value) {
            MessageBoxes::warning(this, windowTitle(), row.plainLabel() + u' ' + row.rangeText() + u'.');
            m_numbers[at]->setFocus();
            m_numbers[at]->selectAll();
            return;
        }
        settings.set(row.setting, *value);
    }
    m_settings = settings;
    QDialog::accept();
}
