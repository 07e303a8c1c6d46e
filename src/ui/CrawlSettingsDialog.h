#pragma once

#include "contract/CrawlSettings.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;

// The Crawl Settings dialog: a project's politeness, limits and checks, grouped, one field for each
// row of the crawl settings table (contract/CrawlSettings.h), each field with its unit and default.
// OK takes the values only when every one is in its range; else it warns with the range and puts the
// focus on the field. The dialog changes nothing but what settings() gives the window.
class CrawlSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // title: the window's title, which names the product and the project.
    CrawlSettingsDialog(const EngineContract::CrawlSettings& settings, const QString& title, QWidget* parent = nullptr);

    // The settings as accepted with OK.
    const EngineContract::CrawlSettings& settings() const { return m_settings; }

    void accept() override;

private:
    void showSettings(const EngineContract::CrawlSettings& settings);
    void restoreDefaults();

    EngineContract::CrawlSettings m_settings;
    // The field of each setting: a text box for a number, a check box for a yes/no setting.
    std::array<QLineEdit*, EngineContract::CrawlSettingCount> m_numbers{};
    std::array<QCheckBox*, EngineContract::CrawlSettingCount> m_switches{};
};
