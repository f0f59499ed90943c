/*
 * Builds the connection profile dialog: a General tab for name, group, server and account, and SSH
 * and HTTP tunnel tabs whose fields stay disabled until their switch is checked. setConnectionInfo
 * fills the fields from a ConnectionInfo, and getConnectionInfo reads them back into one.
 * testConnection starts a ConnectionTest on the current fields and reports its outcome when the
 * test finishes. The style sheet is built from the theme's colours and is applied again on each
 * theme reload, and the SSH tab shows only the rows that its chosen authentication method uses.
 */
#include "ConnectionDialog.h"

#include "ConnectionTest.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"
#include "ThemeManager.h"
#include "UserPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One text for the button at the start and after each test, so the two cannot drift apart.
const QString testButtonText = QStringLiteral("Test Connection");

QSpinBox *makePortSpin(int value)
{
    auto *spin = new QSpinBox;
    // The valid TCP port numbers, 1 to 65535.
    spin->setRange(1, 65535);
    spin->setValue(value);
    spin->setFixedWidth(120);
    return spin;
}

// The spin box at the left of a row that is as wide as the other fields.
QWidget *portRow(QSpinBox *spin)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(spin);
    // The stretch takes the rest of the row, which the grid widens to the field column, so the
    // fixed-width spin box stays at the left.
    layout->addStretch();
    return row;
}

QLineEdit *makeSecretEdit()
{
    auto *edit = new QLineEdit;
    // Typed characters are shown masked.
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QCheckBox *makeSaveCheck(const QString &text)
{
    auto *check = new QCheckBox(text);
    // Checked at the start, so a new profile saves its secrets unless a box is cleared;
    // getConnectionInfo saves them only when all three boxes are checked.
    check->setChecked(true);
    return check;
}

// A secret's edit over its "Save ..." box.
QWidget *secretRow(QLineEdit *edit, QCheckBox *saveCheck)
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addWidget(edit);
    layout->addWidget(saveCheck);
    return row;
}

QLabel *addRow(QGridLayout *grid, int row, const QString &label, QWidget *field)
{
    auto *labelWidget = new QLabel(label);
    // Right-aligned so that each label ends next to its field.
    labelWidget->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(labelWidget, row, 0);
    grid->addWidget(field, row, 1);
    return labelWidget;
}

QGridLayout *makeGrid(QWidget *owner)
{
    auto *grid = new QGridLayout(owner);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // Column 1, the fields, takes all spare width; the labels keep their natural width.
    grid->setColumnStretch(1, 1);
    return grid;
}

QWidget *iconTile(const QString &resourcePath)
{
    auto *tile = new QWidget;
    auto *layout = new QVBoxLayout(tile);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("headerIcon"));
    label->setFixedSize(48, 48);
    label->setAlignment(Qt::AlignCenter);
    // A resource that fails to load leaves an empty 48 by 48 label, so the header keeps its
    // layout.
    const QPixmap image(resourcePath);
    if (!image.isNull())
        label->setPixmap(image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    layout->addWidget(label, 0, Qt::AlignCenter);
    return tile;
}

// A page holding a switch and the panel of fields that the switch enables.
QWidget *makeSwitchedPage(QCheckBox *check, QWidget *panel)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(15);
    layout->addWidget(check);
    layout->addWidget(panel);
    layout->addStretch();
    // Disabled to match the unchecked switch, after which the connection keeps the two in step.
    // setChecked in setConnectionInfo emits toggled when it changes the state, so a loaded tunnel
    // enables its fields.
    panel->setEnabled(false);
    QObject::connect(check, &QCheckBox::toggled, panel, &QWidget::setEnabled);
    return page;
}

// The dialog's colours, its fields and its buttons.
StyleRules fieldRules()
{
    using namespace AppTheme;
    const auto background = QLatin1StringView("background-color");
    const auto color = QLatin1StringView("color");
    const auto frame = QLatin1StringView("border");
    // Appended to each spin box button rule after its placement.
    const QString transparentButton =
        QStringLiteral("width: 18px; border: none; background: transparent;");
    StyleRules sheet;
    // The dialog's surface colour, text colour and font family.
    sheet.rule(QStringLiteral("QDialog"))
        .set(background, bgSurface)
        .set(color, textSecondary)
        .setText(QStringLiteral("font-family: 'Segoe UI', sans-serif;"));
    sheet.rule(QStringLiteral("QLabel"))
        .set(color, textSecondary)
        .setText(QStringLiteral("font-size: 12px;"));
    // Edits and spin boxes share one look, with a focus border in the rule below.
    sheet.rule(QStringLiteral("QLineEdit, QSpinBox"))
        .set(background, bgControl)
        .set(color, textPrimary)
        .set(frame, solidBorder(borderLight))
        .setText(
            QStringLiteral("border-radius: 3px; padding: 2px 4px; font-size: 12px; height: 18px;"));
    sheet.rule(QStringLiteral("QLineEdit:focus, QSpinBox:focus"))
        .set(frame, solidBorder(borderFocus));
    sheet.rule(QStringLiteral("QGroupBox"))
        .set(frame, solidBorder(border))
        .setText(QStringLiteral("margin-top: 10px; padding-top: 10px; border-radius: 4px;"));
    sheet.rule(QStringLiteral("QGroupBox::title"))
        .setText(QStringLiteral(
            "subcontrol-origin: margin; subcontrol-position: top left; padding: 0 5px;"))
        .set(color, textMuted);
    // The up and down buttons sit at the top and bottom of the right edge, each with the shared
    // transparent look.
    sheet.rule(QStringLiteral("QSpinBox::up-button"))
        .setText(QStringLiteral("subcontrol-origin: border; subcontrol-position: top right;"))
        .setText(transparentButton);
    sheet.rule(QStringLiteral("QSpinBox::down-button"))
        .setText(QStringLiteral("subcontrol-origin: border; subcontrol-position: bottom right;"))
        .setText(transparentButton);
    sheet.rule(QStringLiteral("QSpinBox::up-button:hover, QSpinBox::down-button:hover"))
        .set(QLatin1StringView("background"), border)
        .setText(QStringLiteral("border-radius: 2px;"));
    sheet.rule(QStringLiteral("QSpinBox::up-arrow"))
        .setText(QStringLiteral("image: url(:/icons/chevron_up.svg); width: 10px; height: 10px;"));
    // The down arrow's image path comes from menuChevronResource(), wrapped in url().
    sheet.rule(QStringLiteral("QSpinBox::down-arrow"))
        .set(QLatin1StringView("image"), u"url(" + menuChevronResource() + u')')
        .setText(QStringLiteral("width: 10px; height: 10px;"));
    addButtonRules(sheet, {.normal = {.background = bgControl,
                                      .color = textPrimary,
                                      .border = solidBorder(borderLight),
                                      .padding = QStringLiteral("4px 10px"),
                                      .radius = 3,
                                      .fontSize = 12,
                                      .minWidth = 60},
                           .hover = {.background = bgHover, .border = solidBorder(borderLight)},
                           .pressed = {.background = bgSurface}});
    return sheet;
}

// The tabs draw one line under the bar, the current tab's underlined in the accent colour.
StyleRules tabRules()
{
    using namespace AppTheme;
    const auto background = QLatin1StringView("background-color");
    const auto color = QLatin1StringView("color");
    // The tab selector is built once for the normal, selected and hover rules.
    const QString tab = QStringLiteral("#connectionDialogTabs QTabBar::tab");
    StyleRules sheet;
    sheet.rule(QStringLiteral("#connectionDialogTabs")).set(background, bgSurface);
    sheet.rule(QStringLiteral("#connectionDialogTabs::pane"))
        .set(QLatin1StringView("border"), solidBorder(border))
        .set(QLatin1StringView("background"), bgSurface)
        .setText(QStringLiteral("top: -1px;"));
    sheet.rule(QStringLiteral("#connectionDialogTabs QTabBar"))
        .set(background, bgSurface)
        .setText(QStringLiteral("border: 0;"))
        .set(QLatin1StringView("border-bottom"), solidBorder(border));
    sheet.rule(tab)
        .set(background, bgSurface)
        .set(color, textMuted)
        .setText(QStringLiteral("padding: 6px 14px; margin: 0; min-width: 72px; border: 0;"))
        .set(QLatin1StringView("border-bottom"), solidBorder(border))
        .setText(QStringLiteral("outline: none;"));
    // The selected tab trades the 1px line for a 2px accent one and drops its bottom padding from
    // 6px to 5px, so 6 + 1 and 5 + 2 give every tab the same height.
    sheet.rule(tab + u":selected")
        .set(background, bgSurface)
        .set(color, textPrimary)
        .setText(QStringLiteral("border: 0;"))
        .set(QLatin1StringView("border-bottom"),
             QStringLiteral("2px solid ") + QLatin1String(accent))
        .setText(QStringLiteral("padding-bottom: 5px;"));
    // Hover keeps the surface colour, so no tab lights up under the mouse.
    sheet.rule(tab + u":hover, " + tab + u":selected:hover").set(background, bgSurface);
    // The corner widget fills the bar's top right in the surface colour.
    sheet.rule(QStringLiteral("QWidget#connectionDialogCorner"))
        .set(background, bgSurface)
        .setText(QStringLiteral("border: 0;"));
    return sheet;
}

// The dialog's one sheet: the rules for every field and button, then the parts named one by
// one, which outweigh them. The header's hyphens keep a sheet of their own: they stay in the
// colour of the theme the dialog was built in.
QString connectionDialogSheet()
{
    StyleRules sheet = fieldRules();
    // The OK button is drawn in the accent colour, with no border.
    sheet.rule(QStringLiteral("QPushButton#okButton"))
        .set(QLatin1StringView("background-color"), QLatin1String(AppTheme::accent))
        .setText(QStringLiteral("border: none;"));
    sheet.rule(QStringLiteral("QLabel#headerIcon"))
        .setText(QStringLiteral("border: none; background: transparent;"));
    sheet.rule(QStringLiteral("QCheckBox#savePasswordCheck"))
        .setText(QStringLiteral("margin-left: 0px;"));
    return sheet.add(tabRules()).text();
}

} // namespace

ConnectionDialog::ConnectionDialog(QWidget *parent)
    : QDialog(parent)
{
    // The widgets are built before anything styles or reads them; applyTheme then sets the sheet
    // now and again on each theme reload.
    setupUi();
    ThemeManager::bindThemeReload(this, [this] { applyTheme(); });
    applyTheme();
    // The title for a new profile; setConnectionInfo replaces it with the profile's name.
    setWindowTitle(QStringLiteral("New Connection"));
}

void ConnectionDialog::setupUi()
{
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(15);

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("connectionDialogTabs"));
    tabs->setDocumentMode(false);
    QTabBar *bar = tabs->tabBar();
    // The bar draws no base line of its own; the border-bottom rules in tabRules draw it.
    bar->setDrawBase(false);
    bar->setUsesScrollButtons(false);
    // The tabs share the bar's whole width.
    bar->setExpanding(true);
    auto *corner = new QWidget(tabs);
    corner->setObjectName(QStringLiteral("connectionDialogCorner"));
    // Filled in, so the bar's top right corner shows the surface colour rather than what lies
    // behind it.
    corner->setAutoFillBackground(true);
    tabs->setCornerWidget(corner, Qt::TopRightCorner);
    tabs->addTab(buildGeneralPage(), QStringLiteral("General"));
    tabs->addTab(buildSshPage(), QStringLiteral("SSH"));
    tabs->addTab(buildHttpPage(), QStringLiteral("HTTP"));
    layout->addWidget(tabs);

    auto *buttons = new QHBoxLayout;
    testButton = new QPushButton(testButtonText, this);
    testButton->setObjectName(QStringLiteral("testButton"));
    testButton->setFixedWidth(140);
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(testButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);

    connect(testButton, &QPushButton::clicked, this, &ConnectionDialog::testConnection);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The combo exists once buildSshPage has run. The direct call that follows sets the rows for
    // its first entry, Password, since no change signal comes for that entry.
    connect(sshAuthCombo, &QComboBox::currentIndexChanged, this,
            &ConnectionDialog::showAuthenticationRows);
    showAuthenticationRows();
    // The name field takes the focus when the dialog opens.
    nameEdit->setFocus();
}

QWidget *ConnectionDialog::buildGeneralPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(15);

    auto *header = new QHBoxLayout;
    auto *hyphens = new QLabel(QStringLiteral("----------------"));
    hyphens->setObjectName(QStringLiteral("headerHyphens"));
    hyphens->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(QString(AppTheme::textDisabled)));
    // Stretches on both sides centre the icon, the hyphens and the second icon.
    header->addStretch();
    header->addWidget(iconTile(QStringLiteral(":/icons/app_icon.svg")));
    header->addWidget(hyphens, 0, Qt::AlignCenter);
    header->addWidget(iconTile(QStringLiteral(":/icons/database_active.svg")));
    header->addStretch();
    layout->addLayout(header);
    layout->addSpacing(10);

    // Defaults for a new profile: a local server on port 3306 as root; setConnectionInfo replaces
    // them all.
    nameEdit = new QLineEdit(QStringLiteral("Local MySQL"));
    groupEdit = new QLineEdit;
    groupEdit->setPlaceholderText(QStringLiteral("Optional"));
    hostEdit = new QLineEdit(QStringLiteral("localhost"));
    portSpin = makePortSpin(3306);
    userEdit = new QLineEdit(QStringLiteral("root"));
    passwordEdit = makeSecretEdit();
    passwordEdit->setPlaceholderText(QStringLiteral("Password"));
    savePasswordCheck = makeSaveCheck(QStringLiteral("Save password"));

    // Built by hand with makeGrid's spacing and stretch, because this grid joins the page's layout
    // instead of being installed on a widget.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    savePasswordCheck->setObjectName(QStringLiteral("savePasswordCheck"));
    addRow(grid, 0, QStringLiteral("Connection Name:"), nameEdit);
    addRow(grid, 1, QStringLiteral("Group:"), groupEdit);
    // Row 2 is a 10-pixel gap between the profile fields and the server fields.
    grid->addItem(new QSpacerItem(0, 10, QSizePolicy::Minimum, QSizePolicy::Minimum), 2, 0);
    addRow(grid, 3, QStringLiteral("Host:"), hostEdit);
    addRow(grid, 4, QStringLiteral("Port:"), portRow(portSpin));
    addRow(grid, 5, QStringLiteral("Username:"), userEdit);
    addRow(grid, 6, QStringLiteral("Password:"), passwordEdit);
    // The save box sits in the field column under the password, with no label.
    grid->addWidget(savePasswordCheck, 7, 1);
    layout->addLayout(grid);
    layout->addStretch();
    return page;
}

QWidget *ConnectionDialog::buildSshPage()
{
    sshCheck = new QCheckBox(QStringLiteral("Use SSH Tunnel"));
    auto *panel = new QWidget;
    QGridLayout *grid = makeGrid(panel);
    // Ten pixels between the switch and the first field, on top of the page's spacing.
    grid->setContentsMargins(0, 10, 0, 0);

    sshHostEdit = new QLineEdit;
    sshPortSpin = makePortSpin(22);
    sshUserEdit = new QLineEdit;
    sshAuthCombo = new QComboBox;
    // showAuthenticationRows goes by index in this order: 0 is password only, 1 is public key
    // only, 2 is both.
    sshAuthCombo->addItems({QStringLiteral("Password"), QStringLiteral("Public Key"),
                            QStringLiteral("Password and Public Key")});
    sshPasswordEdit = makeSecretEdit();
    saveSshPasswordCheck = makeSaveCheck(QStringLiteral("Save password"));
    // The edit and its save box in one widget, so they are hidden and shown together.
    sshPasswordRow = secretRow(sshPasswordEdit, saveSshPasswordCheck);

    sshKeyPathEdit = new QLineEdit;
    auto *browseButton = new QToolButton;
    browseButton->setText(QStringLiteral("..."));
    connect(browseButton, &QToolButton::clicked, this, &ConnectionDialog::chooseKeyFile);
    // The key path edit beside its browse button.
    sshKeyRow = new QWidget;
    auto *keyLayout = new QHBoxLayout(sshKeyRow);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    keyLayout->setSpacing(5);
    keyLayout->addWidget(sshKeyPathEdit);
    keyLayout->addWidget(browseButton);

    sshPassphraseEdit = makeSecretEdit();
    savePassphraseCheck = makeSaveCheck(QStringLiteral("Save passphrase"));
    sshPassphraseRow = secretRow(sshPassphraseEdit, savePassphraseCheck);

    sshCheck->setObjectName(QStringLiteral("sshCheck"));
    saveSshPasswordCheck->setObjectName(QStringLiteral("saveSshPasswordCheck"));
    savePassphraseCheck->setObjectName(QStringLiteral("savePassphraseCheck"));
    sshKeyPathEdit->setObjectName(QStringLiteral("sshKeyPathEdit"));
    browseButton->setObjectName(QStringLiteral("browseKeyButton"));
    addRow(grid, 0, QStringLiteral("Host Name / IP Address:"), sshHostEdit);
    addRow(grid, 1, QStringLiteral("Port:"), portRow(sshPortSpin));
    addRow(grid, 2, QStringLiteral("User Name:"), sshUserEdit);
    addRow(grid, 3, QStringLiteral("Authentication Method:"), sshAuthCombo);
    // The labels are kept so that they hide with their rows.
    sshPasswordLabel = addRow(grid, 4, QStringLiteral("Password:"), sshPasswordRow);
    sshKeyLabel = addRow(grid, 5, QStringLiteral("Private Key:"), sshKeyRow);
    sshPassphraseLabel = addRow(grid, 6, QStringLiteral("Passphrase:"), sshPassphraseRow);
    return makeSwitchedPage(sshCheck, panel);
}

QWidget *ConnectionDialog::buildHttpPage()
{
    httpCheck = new QCheckBox(QStringLiteral("Use HTTP Tunnel"));
    auto *panel = new QWidget;
    QGridLayout *grid = makeGrid(panel);
    grid->setContentsMargins(0, 10, 0, 0);

    httpUrlEdit = new QLineEdit;
    httpBase64Check = new QCheckBox(QStringLiteral("Encode outgoing query with base64"));
    addRow(grid, 0, QStringLiteral("Tunnel URL:"), httpUrlEdit);
    // The box sits in the field column under the URL, with no label.
    grid->addWidget(httpBase64Check, 1, 1);
    return makeSwitchedPage(httpCheck, panel);
}

void ConnectionDialog::applyTheme()
{
    setStyleSheet(connectionDialogSheet());
}

void ConnectionDialog::showAuthenticationRows()
{
    const int method = sshAuthCombo->currentIndex();
    // Worked cases: 0 shows the password and hides the key and passphrase; 1 shows only the key
    // and passphrase; 2 shows all three. The passphrase always goes with the key.
    const bool password = method != 1;
    const bool key = method != 0;
    sshPasswordLabel->setVisible(password);
    sshPasswordRow->setVisible(password);
    sshKeyLabel->setVisible(key);
    sshKeyRow->setVisible(key);
    sshPassphraseLabel->setVisible(key);
    sshPassphraseRow->setVisible(key);
}

void ConnectionDialog::chooseKeyFile()
{
    // No start directory and no file filter.
    const QString path = UserPrompts::instance().getOpenFileName(
        this, QStringLiteral("Select Private Key"), QString(), QString());
    // An empty path leaves the field as it was.
    if (!path.isEmpty())
        sshKeyPathEdit->setText(path);
}

void ConnectionDialog::testConnection()
{
    // Disabled with a busy text until the test reports, so the button starts one test at a time.
    testButton->setEnabled(false);
    testButton->setText(QStringLiteral("Testing..."));
    // The test gets the fields as getConnectionInfo reads them at this moment.
    ConnectionTest *test = ConnectionTest::start(getConnectionInfo());
    // The link dies with the test, so a dialog closed after the test ended reaches nothing.
    connect(this, &QDialog::finished, test, &ConnectionTest::cancel);
    // A QPointer becomes null if the button is destroyed before the test reports, so the handler
    // checks it before touching the button.
    const QPointer<QPushButton> button = testButton;
    connect(test, &ConnectionTest::finished, this, [this, button](const ConnectResult &outcome) {
        // A cancelled test, as when the dialog closes, shows no message; the button is still
        // restored below.
        if (outcome.connected && !outcome.cancelled) {
            UserPrompts::instance().information(this, QStringLiteral("Success"),
                                                QStringLiteral("Connection successful!"));
        } else if (!outcome.cancelled) {
            // An empty error falls back to a generic message.
            const QString reason =
                outcome.error.isEmpty()
                    ? QStringLiteral("Connection failed. Please check your settings.")
                    : outcome.error;
            UserPrompts::instance().critical(this, QStringLiteral("Error"),
                                             QStringLiteral("Connection failed:\n") + reason);
        }
        if (button) {
            button->setEnabled(true);
            button->setText(testButtonText);
        }
    });
}

void ConnectionDialog::setConnectionInfo(const ConnectionInfo &info)
{
    nameEdit->setText(info.displayName);
    groupEdit->setText(info.group);
    hostEdit->setText(info.host);
    // The spin box clamps a port outside 1 to 65535 into its range.
    portSpin->setValue(info.port);
    userEdit->setText(info.username);
    passwordEdit->setText(info.password);
    sshCheck->setChecked(info.useSsh);
    sshHostEdit->setText(info.sshHost);
    sshPortSpin->setValue(info.sshPort);
    sshUserEdit->setText(info.sshUser);
    // findText gives -1 for a method that is not in the list, and qMax turns that into 0,
    // Password; a stored 'public key' in other letter case matches nothing and falls back to
    // Password. A change of index emits currentIndexChanged, which updates the rows shown.
    sshAuthCombo->setCurrentIndex(qMax(
        0, sshAuthCombo->findText(info.sshAuthMethod, Qt::MatchExactly | Qt::MatchCaseSensitive)));
    sshPasswordEdit->setText(info.sshPassword);
    sshKeyPathEdit->setText(info.sshKeyPath);
    sshPassphraseEdit->setText(info.sshPassphrase);
    httpCheck->setChecked(info.useHttp);
    httpUrlEdit->setText(info.httpUrl);
    httpBase64Check->setChecked(info.httpUseBase64);
    // The profile's one switch sets all three save boxes alike.
    for (QCheckBox *save : {savePasswordCheck, saveSshPasswordCheck, savePassphraseCheck})
        save->setChecked(info.savePassword);
    // The title names the profile being edited.
    setWindowTitle(QStringLiteral("Edit Connection - ") + info.displayName);
}

// The profile file keeps one switch for all of a profile's secrets: any box left unchecked
// keeps them all off the disk.
ConnectionInfo ConnectionDialog::getConnectionInfo() const
{
    ConnectionInfo info;
    info.displayName = nameEdit->text();
    info.group = groupEdit->text();
    info.host = hostEdit->text();
    // Always 1 to 65535, the spin box's range.
    info.port = portSpin->value();
    info.username = userEdit->text();
    info.password = passwordEdit->text();
    info.useSsh = sshCheck->isChecked();
    info.sshHost = sshHostEdit->text();
    info.sshPort = sshPortSpin->value();
    info.sshUser = sshUserEdit->text();
    info.sshPassword = sshPasswordEdit->text();
    // Stored as the combo's text, which setConnectionInfo matches back exactly and with letter
    // case.
    info.sshAuthMethod = sshAuthCombo->currentText();
    info.sshKeyPath = sshKeyPathEdit->text();
    info.sshPassphrase = sshPassphraseEdit->text();
    info.useHttp = httpCheck->isChecked();
    info.httpUrl = httpUrlEdit->text();
    info.httpUseBase64 = httpBase64Check->isChecked();
    // Since setConnectionInfo sets every box from this one switch, a profile saved with one box
    // cleared reopens with all three cleared.
    info.savePassword = savePasswordCheck->isChecked() && saveSshPasswordCheck->isChecked() &&
                        savePassphraseCheck->isChecked();
    return info;
}
