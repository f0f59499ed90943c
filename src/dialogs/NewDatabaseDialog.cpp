#include "NewDatabaseDialog.h"

#include "NewDatabaseSql.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "ThemeManager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

NewDatabaseDialog::NewDatabaseDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUi();
    ThemeManager::bindThemeReload(this, [this] { applyTheme(); });
    applyTheme();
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
    previewEdit->setObjectName(QStringLiteral("previewEdit"));
    previewEdit->setReadOnly(true);
    previewEdit->setStyleSheet(QStringLiteral("font-family: Consolas, monospace;"));
    previewLayout->addWidget(previewEdit);
    tabs->addTab(previewPage, QStringLiteral("SQL Preview"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(nameEdit, &QLineEdit::textChanged, this, &NewDatabaseDialog::updatePreview);
    connect(charsetCombo, &QComboBox::currentTextChanged, this,
            &NewDatabaseDialog::onCharsetChanged);
    connect(collationCombo, &QComboBox::currentTextChanged, this,
            &NewDatabaseDialog::updatePreview);
}

void NewDatabaseDialog::applyTheme()
{
    setStyleSheet(
        QStringLiteral(
            "QDialog { background-color: %1; color: %2; } "
            "QTabWidget::pane { border: 1px solid %3; background: %1; } "
            "QTabBar::tab { background: %4; color: %5; padding: 6px 12px; } "
            "QTabBar::tab:selected { background: %1; color: %2; border-bottom: 2px solid %6; } "
            "QLabel { color: %2; } "
            "QLineEdit, QComboBox, QTextEdit { background-color: %7; color: %2; border: 1px solid "
            "%3; border-radius: 3px; padding: 4px; } ")
            .arg(QString(AppTheme::bgBase))
            .arg(QString(AppTheme::textPrimary))
            .arg(QString(AppTheme::border))
            .arg(QString(AppTheme::bgPanel))
            .arg(QString(AppTheme::textMuted))
            .arg(QLatin1String(AppTheme::accent))
            .arg(QString(AppTheme::bgControl)) +
        buttonStyleSheet({.normal = {.background = AppTheme::bgControl,
                                     .color = AppTheme::textPrimary,
                                     .border = solidBorder(AppTheme::border),
                                     .padding = QStringLiteral("6px 14px"),
                                     .radius = 3,
                                     .minWidth = 70},
                          .hover = {.background = AppTheme::bgHover}}));
    if (previewEdit) {
        previewEdit->setStyleSheet(
            QStringLiteral("font-family: Consolas, monospace; background-color: %1; color: %2; "
                           "border: 1px solid %3;")
                .arg(QString(AppTheme::bgDeep), QString(AppTheme::textPrimary),
                     QString(AppTheme::border)));
    }
}

void NewDatabaseDialog::populateCharsets()
{
    for (const NewDatabaseCharset &charset : newDatabaseCharsets())
        charsetCombo->addItem(charset.name);
    charsetCombo->setCurrentIndex(0);
    onCharsetChanged(charsetCombo->currentText());
}

void NewDatabaseDialog::onCharsetChanged(const QString &charset)
{
    collationCombo->clear();
    collationCombo->addItems(newDatabaseCollations(charset));
    updatePreview();
}

void NewDatabaseDialog::updatePreview()
{
    // Plain text: a name such as "<b>x" must show as typed, not as markup.
    previewEdit->setPlainText(newDatabasePreview(nameEdit->text(), charsetCombo->currentText(),
                                                 collationCombo->currentText()));
}

QString NewDatabaseDialog::getStartSql() const
{
    return newDatabaseStatement(getDatabaseName(), charsetCombo->currentText(),
                                collationCombo->currentText(), StatementLayout::OneLine);
}

QString NewDatabaseDialog::getDatabaseName() const
{
    return nameEdit->text().trimmed();
}
