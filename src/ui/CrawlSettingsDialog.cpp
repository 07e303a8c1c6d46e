/*
 * Builds the dialog from the table of crawl settings plus a hand-made access group, and carries
 * values between the widgets and two stored results, the settings and the secrets. The constructor
 * creates the fields and then fills them; accept reads them back into local copies and replaces
 * the stored results only when each field has passed its check. Importing cookies and logging in
 * with a browser write to the fields alone, so what they bring takes the same path through OK and
 * is dropped by Cancel.
 */
#include "CrawlSettingsDialog.h"

#include "platform/Platform.h"
#include "run/BrowserLogin.h"
#include "ui/MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QUrl>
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
    // The unit is added only where the row has one, which avoids a stray space before the bracket.
    return u"(default "_s + row.valueText(row.defaultValue) + (row.unit.isEmpty() ? QString() : u' ' + row.unit) + u')';
}

} // namespace

// Creates all fields before showSettings and showAccess fill them, because those two use the field
// pointers without testing for a missing access field or number box. An empty startUrl gives an
// empty m_startHost, a case logInWithBrowser handles.
CrawlSettingsDialog::CrawlSettingsDialog(const CrawlSettings& settings, const AccessSecrets& secrets,
                                         const QString& title, const QString& storeNote, const QString& startUrl,
                                         QWidget* parent)
    : QDialog(parent), m_settings(settings), m_secrets(secrets), m_startUrl(startUrl),
      m_startHost(QUrl(startUrl).host())
{
    setObjectName(u"frmCrawlSettings"_s);
    setWindowTitle(title);
    auto* columns = new QHBoxLayout(this);
    auto* layout = new QVBoxLayout;
    columns->addLayout(layout);
    // The table is walked once for each group, so fields appear in table order within their group.
    // A row whose group is not listed here would get no field, and showSettings and accept, which
    // walk the whole table, would then use a null pointer.
    for (const CrawlSettingGroup group :
         {CrawlSettingGroup::Politeness, CrawlSettingGroup::Limits, CrawlSettingGroup::Checks}) {
        auto* box = new QGroupBox(EngineContract::crawlSettingGroupName(group), this);
        auto* form = new QFormLayout(box);
        for (const CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
            if (row.group != group)
                continue;
            // The setting's number is its place in all three arrays. Just one of them gets a
            // widget there and the other two stay null, which is how showSettings and accept later
            // tell a list from a number box.
            const size_t at = size_t(row.setting);
            auto* fieldRow = new QHBoxLayout;
            auto* hint = new QLabel(defaultText(row), box);
            QWidget* field = nullptr;
            if (row.yesNo) {
                m_switches[at] = new QCheckBox(row.label, box);
                field = m_switches[at];
                // The check box carries its own caption, so the row goes in without a label. The
                // field and its hint are added to fieldRow further down, for all three kinds
                // alike.
                form->addRow(fieldRow);
            } else if (!row.choices.isEmpty()) {
                m_choices[at] = new QComboBox(box);
                m_choices[at]->addItems(row.choices);
                // A list box says its current item, not its caption, unless it is given a name.
                m_choices[at]->setAccessibleName(row.plainLabel());
                field = m_choices[at];
                // The buddy link lets a mnemonic in the label move the focus to the field.
                auto* label = new QLabel(row.label + u':', box);
                label->setBuddy(field);
                form->addRow(label, fieldRow);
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
    layout->addStretch();
    auto* right = new QVBoxLayout;
    columns->addLayout(right);
    right->addWidget(makeAccessGroup(storeNote));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button with the reset role neither accepts nor rejects the dialog, so it needs its own
    // connection to do anything.
    QPushButton* defaults = buttons->addButton(u"Restore Defa&ults"_s, QDialogButtonBox::ResetRole);
    defaults->setObjectName(u"cmdDefaults"_s);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(u"cmdOK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(u"cmdCancel"_s);
    // This leads to the class's own accept, which may refuse and leave the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CrawlSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CrawlSettingsDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &CrawlSettingsDialog::restoreDefaults);
    right->addStretch();
    right->addWidget(buttons);
    showSettings(settings);
    showAccess(settings.access, secrets);
}

// Wipes the stored secrets as the dialog goes. secrets() returns a reference to them, so a caller
// must take its copy while the dialog still exists.
CrawlSettingsDialog::~CrawlSettingsDialog()
{
    m_secrets.wipe();
}

// Builds the access fields and sets the member pointers that showAccess, readAccess and the two
// cookie buttons work through. It fills in no values; the group is returned for the caller to
// place in a layout.
QWidget* CrawlSettingsDialog::makeAccessGroup(const QString& storeNote)
{
    auto* box = new QGroupBox(u"Access"_s, this);
    auto* form = new QFormLayout(box);
    // Names, describes and labels a widget and adds its row. It returns the pointer in the type it
    // was given, so the result can go straight into a QLineEdit, QComboBox or QPlainTextEdit
    // member without a cast.
    const auto field = [box, form](auto* widget, const QString& name, const QString& caption, const QString& tip) {
        widget->setObjectName(name);
        widget->setToolTip(tip);
        auto* label = new QLabel(caption, box);
        label->setBuddy(widget);
        form->addRow(label, widget);
        return widget;
    };
    m_prefix = field(new QLineEdit(box), u"access-prefix"_s, u"URL &prefix:"_s,
                     u"The addresses the access goes to, such as https://staging.example/members/; empty: the "
                     u"Start URL's server (its scheme, host and port). It goes nowhere else."_s);
    m_prefix->setPlaceholderText(u"the Start URL's server"_s);
    m_user = field(new QLineEdit(box), u"access-user"_s, u"User na&me:"_s,
                   u"The user name for the site's HTTP authentication; empty for none"_s);
    m_password = field(new QLineEdit(box), u"access-password"_s, u"Pa&ssword:"_s,
                       u"The password for the site's HTTP authentication; kept in the secret store only"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_auth = field(new QComboBox(box), u"access-auth"_s, u"Authen&tication:"_s,
                   u"Basic sends the password with every request; Digest and Any wait for the server to ask, "
                   u"which costs a round trip a request"_s);
    // The order and the words are both relied on: showAccess picks an entry by index, 0, 1 or 2,
    // and readAccess stores the entry's text in lower case. A new or renamed entry needs both to
    // follow.
    m_auth->addItems({u"Basic"_s, u"Digest"_s, u"Any"_s});
    m_headers = field(new QPlainTextEdit(box), u"access-headers"_s, u"H&eaders:"_s,
                      u"Request headers the site wants, one \"Name: value\" a line, such as X-Api-Key: 1234"_s);
    // Without this the box would take Tab as text, and the keyboard could not move on to the next
    // field with it.
    m_headers->setTabChangesFocus(true);
    m_headers->setFixedHeight(4 * m_headers->fontMetrics().lineSpacing());
    m_headersSecret = new QCheckBox(u"&Keep header values secret"_s, box);
    m_headersSecret->setObjectName(u"access-headers-secret"_s);
    m_headersSecret->setToolTip(u"The headers go to the secret store rather than the settings file"_s);
    form->addRow(m_headersSecret);
    m_cookies = field(new QLineEdit(box), u"access-cookies"_s, u"C&ookies:"_s,
                      u"Cookies the site wants, such as a session's: name=value; name=value. Kept in the secret "
                      u"store only"_s);
    // The cookies can be read while they are typed or edited and are masked otherwise, unlike the
    // password, which is masked throughout.
    m_cookies->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    auto* import = new QPushButton(u"&Import cookies.txt..."_s, box);
    import->setObjectName(u"cmdImportCookies"_s);
    import->setToolTip(u"Takes the Start URL's cookies from a cookies.txt file, as browsers' export add-ons "
                       u"and curl write them"_s);
    connect(import, &QPushButton::clicked, this, &CrawlSettingsDialog::importCookies);
    form->addRow(import);
    m_loginPage = field(new QLineEdit(box), u"access-login"_s, u"Login page:"_s,
                        u"The site's login page: when a page of the crawl sends there instead, the login session "
                        u"has ended, and the report says so. Log in with a browser fills it in"_s);
    auto* browser = new QPushButton(u"Log in with a browser..."_s, box);
    browser->setObjectName(u"cmdBrowserLogin"_s);
    browser->setToolTip(u"Opens a Chromium window at the site's login page; once you have logged in and closed "
                        u"the window, the site's cookies are taken as the crawl's"_s);
    connect(browser, &QPushButton::clicked, this, &CrawlSettingsDialog::logInWithBrowser);
    form->addRow(browser);
    // The note is wrapped, so a long description of the store does not widen the dialog.
    auto* note = new QLabel(storeNote, box);
    note->setObjectName(u"access-store"_s);
    note->setWordWrap(true);
    form->addRow(note);
    return box;
}

// Fills the access fields from a project's stored access. The headers come from one of two places,
// and secret ones win: if secretHeaders holds anything, it is shown with the box ticked and
// access.headers is not shown.
void CrawlSettingsDialog::showAccess(const EngineContract::AccessSettings& access, const AccessSecrets& secrets)
{
    m_prefix->setText(access.prefix);
    m_user->setText(access.user);
    m_password->setText(secrets.password);
    // A stored value other than "digest" or "any", an empty one included, shows as Basic.
    m_auth->setCurrentIndex(access.auth == u"digest" ? 1 : access.auth == u"any" ? 2 : 0);
    m_headersSecret->setChecked(!secrets.secretHeaders.isEmpty());
    m_headers->setPlainText(secrets.secretHeaders.isEmpty() ? access.headers.join(u'\n') : secrets.secretHeaders);
    m_cookies->setText(secrets.cookies);
    m_loginPage->setText(access.loginUrl);
}

// Reads the access fields into the caller's two objects and returns true if they can be used.
// Values are written before they are checked, so after false the objects are partly filled and
// must be discarded, as accept does. The checks stop at the first problem, so the user sees one
// warning at a time.
bool CrawlSettingsDialog::readAccess(EngineContract::AccessSettings& access, AccessSecrets& secrets)
{
    // Returns false so that a failed check can warn, move the focus and leave readAccess in a
    // single statement.
    const auto refuse = [this](QWidget* field, const QString& text) {
        MessageBoxes::warning(this, windowTitle(), text);
        field->setFocus();
        return false;
    };
    access.prefix = m_prefix->text().trimmed();
    access.user = m_user->text().trimmed();
    access.auth = m_auth->currentText().toLower();
    access.loginUrl = m_loginPage->text().trimmed();
    // The password is taken exactly as typed, since a space at either end may belong to it; the
    // other one-line fields are trimmed.
    secrets.password = m_password->text();
    secrets.cookies = m_cookies->text().trimmed();
    const QString headers = m_headers->toPlainText();
    // An empty prefix is allowed and means the Start URL's server, so only a filled one is
    // checked. The login page and user name below are optional in the same way.
    if (!access.prefix.isEmpty() && EngineContract::AccessSettings::problem(u"access-prefix", access.prefix))
        return refuse(m_prefix, u"The URL prefix must be an http:// or https:// address, without a user name, a "
                                u"query or a #fragment."_s);
    if (!access.loginUrl.isEmpty() && EngineContract::AccessSettings::problem(u"access-login", access.loginUrl))
        return refuse(m_loginPage, u"The login page must be an http:// or https:// address, without a user name."_s);
    if (!access.user.isEmpty() && EngineContract::AccessSettings::problem(u"access-user", access.user))
        return refuse(m_user, u"The user name cannot hold \":\"."_s);
    // Only this combination is refused; a user name with an empty password passes.
    if (access.user.isEmpty() && !secrets.password.isEmpty())
        return refuse(m_user, u"A password needs a user name."_s);
    if (const std::optional<QString> problem = headersProblem(headers))
        return refuse(m_headers, *problem);
    if (const std::optional<QString> problem = cookiesProblem(secrets.cookies))
        return refuse(m_cookies, *problem);
    // Blank lines are dropped and the rest trimmed, so "A: 1", an empty line and " B: 2" become
    // the two headers "A: 1" and "B: 2".
    QStringList lines;
    for (const QString& line : headers.split(u'\n')) {
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    }
    // Both places are emptied first, so the headers end up in just one of them and ticking the box
    // moves them out of the plain settings.
    access.headers.clear();
    secrets.secretHeaders.clear();
    if (m_headersSecret->isChecked())
        secrets.secretHeaders = lines.join(u'\n');
    else
        access.headers = lines;
    return true;
}

// Puts the cookies a file holds for the Start URL's host into the cookies field, replacing what
// was there. If the file cannot be read or has nothing usable, the field keeps its text.
void CrawlSettingsDialog::importCookies()
{
    const QString path = QFileDialog::getOpenFileName(this, u"Import cookies.txt"_s, QString(),
                                                      u"Cookie files (*.txt);;All files (*)"_s);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBoxes::warning(this, windowTitle(),
                              u"The cookies file could not be read.\n"_s + path + u": " + file.errorString());
        return;
    }
    // Reads at most 1 MiB, so choosing a huge file by mistake does not load it whole. The current
    // time is passed in to rule out cookies that have expired.
    const QString cookies = cookiesForHost(file.read(1024 * 1024), m_startHost, QDateTime::currentSecsSinceEpoch());
    if (cookies.isEmpty()) {
        MessageBoxes::warning(this, windowTitle(),
                              u"The cookies file holds no cookie for "_s + m_startHost + u" that has not expired."_s);
        return;
    }
    m_cookies->setText(cookies);
}

// Asks for an address, opens the browser there and waits behind a modal progress box until the
// browser reports back or the user cancels. The fields change only after cookies have arrived;
// each earlier way out leaves them as they were.
void CrawlSettingsDialog::logInWithBrowser()
{
    const QString program = Platform::browserProgram();
    if (program.isEmpty()) {
        MessageBoxes::warning(this, windowTitle(), Platform::browserMissingText(u"Logging in with a browser"_s) + u'.');
        return;
    }
    bool ok = false;
    const QString known = m_loginPage->text().trimmed();
    // Offers the login page already known, or else the Start URL.
    const QString address = QInputDialog::getText(this, windowTitle(), u"Log in at this address:"_s, QLineEdit::Normal,
                                                  known.isEmpty() ? m_startUrl : known, &ok)
                                .trimmed();
    // This is Cancel only. An empty address confirmed with OK goes on to the check below and is
    // refused there.
    if (!ok)
        return;
    const QUrl url(address);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty()) {
        MessageBoxes::warning(this, windowTitle(), address + u" is not an http or https address."_s);
        return;
    }
    // The cookies the crawl's requests carry: those of the Start URL's host and of the access's prefix.
    QStringList hosts{m_startHost};
    if (const QString prefixHost = QUrl(m_prefix->text().trimmed()).host(); !prefixHost.isEmpty())
        hosts << prefixHost;
    // Without a Start URL its host is an empty string, which would name no site. If nothing else
    // is left, the host of the login address itself is used.
    hosts.removeAll(QString());
    if (hosts.isEmpty())
        hosts << url.host();

    BrowserLogin login(program, url, hosts);
    // A range from 0 to 0 makes the bar a busy indicator, since there is no telling how long a
    // login takes.
    QProgressDialog waiting(u"Log in to the site in the browser window, then close that window. The cookies of "_s +
                                hosts.join(u", "_s) + u" are then kept as the crawl's.",
                            u"Cancel"_s, 0, 0, this);
    waiting.setObjectName(u"frmBrowserLogin"_s);
    waiting.setWindowTitle(windowTitle());
    waiting.setMinimumDuration(0);
    waiting.setWindowModality(Qt::WindowModal);
    QString cookies;
    QString failure;
    bool done = false;
    // Connected before start so that no early result is missed. The lambda writes to local
    // variables by reference, which holds because exec keeps this function running while it waits.
    // The reset closes the waiting box, and done then tells a result from a press of Cancel.
    connect(&login, &BrowserLogin::finished, &waiting, [&](const QString& kept, const QString& why) {
        cookies = kept;
        failure = why;
        done = true;
        waiting.reset();
    });
    QString startFailure;
    if (!login.start(&startFailure)) {
        MessageBoxes::warning(this, windowTitle(), u"The browser could not be opened: "_s + startFailure + u'.');
        return;
    }
    waiting.exec();
    // The box was closed with no result, so the user gave up and the login is called off.
    if (!done) {
        login.cancel();
        return;
    }
    // A failure is tested before an empty result, because a failed read may bring no cookies
    // either and deserves its own message.
    if (!failure.isEmpty()) {
        MessageBoxes::warning(this, windowTitle(), u"The site's cookies could not be read: "_s + failure + u'.');
        return;
    }
    if (cookies.isEmpty()) {
        MessageBoxes::warning(this, windowTitle(),
                              u"The browser held no cookie for "_s + hosts.join(u", "_s) +
                                  u": the login may not have completed. The cookies were left as they were.");
        return;
    }
    m_cookies->setText(cookies);
    // A login on the Start URL itself names no login page: every way back to the start would count.
    if (url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment) !=
        QUrl(m_startUrl).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment))
        m_loginPage->setText(address);
}

// Writes a set of values into the table's fields. A list setting's value is the index of its
// choice, a switch is on for anything but 0, and a number goes through valueText, the counterpart
// of the parseValue that accept uses.
void CrawlSettingsDialog::showSettings(const CrawlSettings& settings)
{
    for (const CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
        const size_t at = size_t(row.setting);
        if (row.yesNo)
            m_switches[at]->setChecked(settings.value(row.setting) != 0);
        else if (m_choices[at])
            m_choices[at]->setCurrentIndex(int(settings.value(row.setting)));
        else
            m_numbers[at]->setText(row.valueText(settings.value(row.setting)));
    }
}

// Resets the table's fields only. The access fields keep their contents, and nothing is stored
// until OK.
void CrawlSettingsDialog::restoreDefaults()
{
    showSettings(CrawlSettings());
}

// Collects everything in local objects and calls QDialog::accept last. An early return therefore
// leaves the dialog open with settings() and secrets() unchanged.
void CrawlSettingsDialog::accept()
{
    CrawlSettings settings;
    for (const CrawlSettingRow& row : EngineContract::crawlSettingRows()) {
        const size_t at = size_t(row.setting);
        if (row.yesNo) {
            settings.set(row.setting, m_switches[at]->isChecked() ? 1 : 0);
            continue;
        }
        if (m_choices[at]) {
            settings.set(row.setting, m_choices[at]->currentIndex());
            continue;
        }
        // An empty result means the text is not a number the row allows. The warning names the
        // setting and its range, and the text is selected so that typing replaces it.
        const std::optional<qint64> value = row.parseValue(m_numbers[at]->text());
        if (!value) {
            MessageBoxes::warning(this, windowTitle(), row.plainLabel() + u' ' + row.rangeText() + u'.');
            m_numbers[at]->setFocus();
            m_numbers[at]->selectAll();
            return;
        }
        settings.set(row.setting, *value);
    }
    AccessSecrets secrets;
    if (!readAccess(settings.access, secrets))
        return;
    // The local settings started from defaults and no field shows this key, so without the copy it
    // would be lost on each OK.
    settings.access.secretsKey = m_settings.access.secretsKey; // the window's to name
    m_settings = settings;
    // The old secrets are wiped before the assignment, which would otherwise just let go of them.
    m_secrets.wipe();
    m_secrets = secrets;
    QDialog::accept();
}
