/*
 * Builds the confirmation shown before tables are dropped. It has a warning icon beside the
 * question, the first names when there are several tables, a foreign-key-checks combo box, a check
 * box the user must tick, and Delete and Cancel buttons. Its look comes from one style sheet,
 * assembled from four rule groups that reach the widgets by the object names set in the
 * constructor, so renaming an object drops its style. Delete starts disabled and follows the check
 * box. foreignKeyChecks turns the combo's current text back into the enum.
 */
#include "DropTableDialog.h"

#include "AppTheme.h"
#include "ButtonStyle.h"
#include "StyleRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The most names the multi-table list shows; beyond this count namesText appends ", ...".
constexpr int kShownNames = 5;

// Property names shared by the rule groups below.
const auto backgroundColor = QLatin1StringView("background-color");
const auto color = QLatin1StringView("color");

// Base colours for the dialog and for every label, check box and combo box in it; the later rules
// keyed to object names refine single parts.
void addPanelRules(StyleRules &sheet)
{
    using namespace AppTheme;
    sheet.rule(u"QDialog"_s).set(backgroundColor, bgSurface).set(color, textPrimary);
    sheet.rule(u"QLabel"_s).set(color, textPrimary);
    sheet.rule(u"QCheckBox"_s).set(color, textPrimary).setText(u"spacing: 5px;"_s);
    sheet.rule(u"QComboBox"_s)
        .set(backgroundColor, bgControl)
        .set(color, textPrimary)
        .set(QLatin1StringView("border"), solidBorder(borderLight))
        .setText(u"border-radius: 4px; padding: 2px 4px; font-size: 12px;"_s);
    sheet.rule(u"QComboBox::drop-down"_s).setText(u"border: none;"_s);
    // The combo box's arrow uses the application's chevron resource instead of the style's own
    // arrow.
    sheet.rule(u"QComboBox::down-arrow"_s)
        .set(QLatin1StringView("image"), u"url(" + menuChevronResource() + u')')
        .setText(u"width: 10px; height: 10px;"_s);
}

void addTextRules(StyleRules &sheet)
{
    using namespace AppTheme;
    // These rules reach the question, the list of names and the foreign-key label through the
    // object names the constructor gives them.
    sheet.rule(u"QLabel#dropTableMessage"_s)
        .setText(u"font-size: 14px; font-weight: bold; margin-bottom: 2px;"_s)
        .set(color, textWhite);
    sheet.rule(u"QLabel#dropTableNames"_s)
        .set(color, textMuted)
        .setText(u"font-style: italic; margin-bottom: 5px; font-size: 12px;"_s);
    sheet.rule(u"QLabel#dropTableForeignKeys"_s)
        .set(color, textSecondary)
        .setText(u"font-size: 12px;"_s);
}

// No left margin to line the box up with the text beside the icon: at the dialog's fixed
// width the sentence would be cut off.
void addConfirmRules(StyleRules &sheet)
{
    using namespace AppTheme;
    sheet.rule(u"QCheckBox#dropTableConfirm"_s)
        .setText(u"font-size: 12px;"_s)
        .set(color, textPrimary);
    // The indicator is drawn entirely by the sheet: its size, border and background, and once
    // checked an accent fill with a check image.
    sheet.rule(u"QCheckBox#dropTableConfirm::indicator"_s)
        .setText(u"width: 16px; height: 16px;"_s)
        .set(QLatin1StringView("border"), solidBorder(borderLight))
        .setText(u"border-radius: 3px;"_s)
        .set(QLatin1StringView("background"), bgControl);
    sheet.rule(u"QCheckBox#dropTableConfirm::indicator:checked"_s)
        .set(QLatin1StringView("background"), colorText(accent))
        .setText(u"image: url(:/icons/check_small.svg);"_s);
}

void addButtons(StyleRules &sheet)
{
    using namespace AppTheme;
    // Delete is red with a lighter red on hover and a grey look while disabled, so its state makes
    // the check box's state visible; Cancel uses the neutral control colours.
    addButtonRules(sheet, {.selector = u"QPushButton#dropTableDelete"_s,
                           .normal = {.background = danger,
                                      .color = u"white"_s,
                                      .border = u"none"_s,
                                      .padding = u"6px 20px"_s,
                                      .radius = 4,
                                      .fontSize = 12,
                                      .bold = true},
                           .hover = {.background = dangerLight},
                           .disabled = {.background = border,
                                        .color = textMuted,
                                        .border = solidBorder(borderLight)}});
    addButtonRules(sheet, {.selector = u"QPushButton#dropTableCancel"_s,
                           .normal = {.background = bgControl,
                                      .color = textPrimary,
                                      .border = solidBorder(borderLight),
                                      .padding = u"6px 14px"_s,
                                      .radius = 4,
                                      .fontSize = 12},
                           .hover = {.background = bgHover}});
}

// The dialog's one sheet: the rules of the whole, then its parts by object name.
QString dropDialogStyle()
{
    StyleRules sheet;
    addPanelRules(sheet);
    addTextRules(sheet);
    addConfirmRules(sheet);
    addButtons(sheet);
    return sheet.text();
}

} // namespace

DropTableDialog::DropTableDialog(const QList<QString> &tables, QWidget *parent)
    : QDialog(parent)
{
    const bool single = tables.size() == 1;
    setWindowTitle(single ? u"Confirm Delete"_s : u"Confirm Delete Multiple"_s);
    setFixedWidth(480);
    // The sheet is set on the dialog before the children exist, and the children pick it up from
    // their parent when they are created.
    setStyleSheet(dropDialogStyle());

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(15, 15, 15, 15);

    auto *top = new QHBoxLayout;
    top->setSpacing(15);
    top->setAlignment(Qt::AlignTop);
    auto *icon = new QLabel(this);
    icon->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    top->addWidget(icon);

    auto *text = new QVBoxLayout;
    text->setSpacing(8);
    // The names are set as plain text, so nothing in them is read as markup.
    m_message =
        new QLabel(single ? u"Are you sure you want to delete \"%1\"?"_s.arg(tables.first())
                          : u"Are you sure you want to delete %1 tables?"_s.arg(tables.size()),
                   this);
    m_message->setObjectName(u"dropTableMessage"_s);
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    text->addWidget(m_message);
    // The names label exists only for several tables; for one table it stays null, and namesLabel
    // returns that null.
    if (!single) {
        m_names = new QLabel(namesText(tables), this);
        m_names->setObjectName(u"dropTableNames"_s);
        m_names->setTextFormat(Qt::PlainText);
        text->addWidget(m_names);
    }
    auto *foreignKeyRow = new QHBoxLayout;
    auto *foreignKeyLabel = new QLabel(u"Foreign Key Checks:"_s, this);
    foreignKeyLabel->setObjectName(u"dropTableForeignKeys"_s);
    foreignKeyRow->addWidget(foreignKeyLabel);
    m_foreignKeys = new QComboBox(this);
    // The items follow the enum's order, but foreignKeyChecks compares the texts, not the index,
    // so renaming an item also means changing that comparison.
    m_foreignKeys->addItems({u"Default"_s, u"On"_s, u"Off"_s});
    m_foreignKeys->setCurrentIndex(0);
    m_foreignKeys->setFixedWidth(100);
    foreignKeyRow->addWidget(m_foreignKeys);
    foreignKeyRow->addStretch();
    text->addLayout(foreignKeyRow);
    // With stretch factor 1 the text column takes the width left beside the icon.
    top->addLayout(text, 1);
    layout->addLayout(top);

    m_confirm =
        new QCheckBox(u"I understand that this action is permanent and cannot be undone"_s, this);
    m_confirm->setObjectName(u"dropTableConfirm"_s);
    layout->addWidget(m_confirm);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_delete = new QPushButton(u"Delete"_s, this);
    m_delete->setCursor(Qt::PointingHandCursor);
    m_delete->setEnabled(false);
    m_delete->setObjectName(u"dropTableDelete"_s);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setObjectName(u"dropTableCancel"_s);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    // toggled drives setEnabled directly, so unticking the box disables Delete again.
    connect(m_confirm, &QCheckBox::toggled, m_delete, &QPushButton::setEnabled);
    // accept is not overridden here: it is reached through Delete's clicked signal, which only an
    // enabled button sends.
    connect(m_delete, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

DropTableDialog::ForeignKeyChecks DropTableDialog::foreignKeyChecks() const
{
    // Example: "Off" gives Off; any other text, "Default" included, gives Default.
    const QString mode = m_foreignKeys->currentText();
    if (mode == "On"_L1)
        return ForeignKeyChecks::On;
    if (mode == "Off"_L1)
        return ForeignKeyChecks::Off;
    return ForeignKeyChecks::Default;
}

QString DropTableDialog::namesText(const QList<QString> &tables)
{
    // Example: seven tables a to g give "(a, b, c, d, e, ...)"; mid takes the whole list when it
    // is shorter than five, and an empty list gives "()".
    QString text = u'(' + QList<QString>(tables.mid(0, kShownNames)).join(u", "_s);
    if (tables.size() > kShownNames)
        text += u", ..."_s;
    return text + u')';
}
