/*
 * Asks for a new database's name, character set and collation, and shows the statement they make
 * on a second tab. The charset list comes from newDatabaseCharsets. Picking a charset refills the
 * collation list from newDatabaseCollations, and every change rebuilds the read-only preview.
 * getDatabaseName and getStartSql give the trimmed name and a one-line statement. The style sheet
 * is rebuilt from the theme at construction and again on each theme reload.
 */
#include "NewDatabaseDialog.h"

#include "NewDatabaseSql.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"
#include "ThemeManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The dialog's one sheet: its tabs, labels, fields and buttons, then the SQL preview in a
// fixed-width font on a darker ground, together with the parts of it (its viewport, its scroll
// bars).
QString newDatabaseSheet()
{
    using namespace AppTheme;
    const auto background = QLatin1StringView("background-color");
    const auto color = QLatin1StringView("color");
    const auto frame = QLatin1StringView("border");
    StyleRules sheet;
    sheet.rule(QStringLiteral("QDialog")).set(background, bgBase).set(color, textPrimary);
    sheet.rule(QStringLiteral("QTabWidget::pane"))
        .set(frame, solidBorder(border))
        .set(QLatin1StringView("background"), bgBase);
    sheet.rule(QStringLiteral("QTabBar::tab"))
        .set(QLatin1StringView("background"), bgPanel)
        .set(color, textMuted)
        .setText(QStringLiteral("padding: 6px 12px;"));
    // The selected tab takes the pane's background so it joins the pane below, and the accent
    // underline marks it.
    sheet.rule(QStringLiteral("QTabBar::tab:selected"))
        .set(QLatin1StringView("background"), bgBase)
        .set(color, textPrimary)
        .set(QLatin1StringView("border-bottom"),
             QStringLiteral("2px solid ") + QLatin1String(accent));
    sheet.rule(QStringLiteral("QLabel")).set(color, textPrimary);
    sheet.rule(QStringLiteral("QLineEdit, QComboBox, QTextEdit"))
        .set(background, bgControl)
        .set(color, textPrimary)
        .set(frame, solidBorder(border))
        .setText(QStringLiteral("border-radius: 3px; padding: 4px;"));
    addButtonRules(sheet, {.normal = {.background = bgControl,
                                      .color = textPrimary,
                                      .border = solidBorder(border),
                                      .padding = QStringLiteral("6px 14px"),
                                      .radius = 3,
                                      .minWidth = 70},
                           .hover = {.background = bgHover}});
    sheet.rule(QStringLiteral("#previewEdit, #previewEdit *"))
        .setText(QStringLiteral("font-family: Consolas, monospace;"))
        .set(background, bgDeep)
        .set(color, textPrimary)
        .set(frame, solidBorder(border));
    return sheet.text();
}

} // namespace

NewDatabaseDialog::NewDatabaseDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    // Registers a reapply for theme changes; the applyTheme call right after sets the sheet for
    // the first show.
    ThemeManager::bindThemeReload(this, [this] { applyTheme(); });
    applyTheme();
    // Charsets are filled after setupUi has connected the combo signals, so filling them already
    // drives the collation list and the preview.
    populateCharsets();
    updatePreview();
}

void NewDatabaseDialog::setupUi()
{
    setWindowTitle(QStringLiteral("New Database"));
    resize(500, 350);
    auto *layout = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("newDatabaseTabs"));

    auto *generalPage = new QWidget;
    auto *form = new QFormLayout(generalPage);
    form->setLabelAlignment(Qt::AlignLeft);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setVerticalSpacing(15);
    form->setContentsMargins(20, 20, 20, 20);
    nameEdit = new QLineEdit;
    nameEdit->setObjectName(QStringLiteral("nameEdit"));
    charsetCombo = new QComboBox;
    charsetCombo->setObjectName(QStringLiteral("charsetCombo"));
    collationCombo = new QComboBox;
    collationCombo->setObjectName(QStringLiteral("collationCombo"));
    form->addRow(QStringLiteral("Database Name:"), nameEdit);
    form->addRow(QStringLiteral("Character Set:"), charsetCombo);
    form->addRow(QStringLiteral("Collation:"), collationCombo);
    tabs->addTab(generalPage, QStringLiteral("General"));

    auto *previewPage = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewPage);
    previewEdit = new QTextEdit;
    // This object name is what the sheet's #previewEdit rule matches; renaming it drops the
    // preview styling.
    previewEdit->setObjectName(QStringLiteral("previewEdit"));
    previewEdit->setReadOnly(true);
    previewLayout->addWidget(previewEdit);
    tabs->addTab(previewPage, QStringLiteral("SQL Preview"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    // OK accepts without checking the name, so an empty or all-space name still gets through and
    // getDatabaseName then returns an empty string.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A charset change goes through onCharsetChanged so the collation list is refilled first; the
    // name and collation update the preview directly.
    connect(nameEdit, &QLineEdit::textChanged, this, &NewDatabaseDialog::updatePreview);
    connect(charsetCombo, &QComboBox::currentTextChanged, this,
            &NewDatabaseDialog::onCharsetChanged);
    connect(collationCombo, &QComboBox::currentTextChanged, this,
            &NewDatabaseDialog::updatePreview);
}

void NewDatabaseDialog::applyTheme()
{
    setStyleSheet(newDatabaseSheet());
}

void NewDatabaseDialog::populateCharsets()
{
    for (const NewDatabaseCharset &charset : newDatabaseCharsets())
        charsetCombo->addItem(charset.name);
    // Adding the first item to an empty combo already selects it and emits currentTextChanged, so
    // onCharsetChanged has run once by now. The explicit call also covers an empty charset list,
    // where no signal fires.
    charsetCombo->setCurrentIndex(0);
    onCharsetChanged(charsetCombo->currentText());
}

void NewDatabaseDialog::onCharsetChanged(const QString &charset)
{
    // clear() and addItems() can each change the current text, so the preview may be redrawn in
    // between. The final update leaves it on the new charset with the first of its collations, and
    // a collation picked earlier is not kept.
    collationCombo->clear();
    collationCombo->addItems(newDatabaseCollations(charset));
    updatePreview();
}

// The name goes in as typed, untrimmed, while getStartSql and getDatabaseName trim it.
void NewDatabaseDialog::updatePreview()
{
    // Plain text: a name such as "<b>x" must show as typed, not as markup.
    previewEdit->setPlainText(newDatabasePreview(nameEdit->text(), charsetCombo->currentText(),
                                                 collationCombo->currentText()));
}

QString NewDatabaseDialog::getStartSql() const
{
    // Same three values as the preview, but with the trimmed name and laid out on one line: with "
    // shop " typed, the statement names "shop".
    return newDatabaseStatement(getDatabaseName(), charsetCombo->currentText(),
                                collationCombo->currentText(), StatementLayout::OneLine);
}

QString NewDatabaseDialog::getDatabaseName() const
{
    return nameEdit->text().trimmed();
}
