/*
 * Builds the dialog that guards a database drop: a warning header, a field where the database's
 * name must be typed, and Delete and Cancel buttons. Delete stays disabled until isConfirmed finds
 * the field's text equal to the name, and that check runs again on every edit. accept repeats the
 * check, so the dialog is accepted only with a matching name. The warning and Delete colours come
 * from one style sheet keyed to those widgets' object names.
 */
#include "DropDatabaseDialog.h"

#include "AppTheme.h"
#include "StyleRules.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Names come from the server: they are shown as they are, never read as markup.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The warning in red and the Delete button in red once it can be pressed.
QString dialogStyle()
{
    const auto backgroundColor = QLatin1StringView("background-color");
    StyleRules sheet;
    sheet.rule(u"QLabel#dropDatabaseWarning"_s)
        .set(QLatin1StringView("color"), AppTheme::colorText(AppTheme::dangerLight));
    sheet.rule(u"QPushButton#dropDatabaseDelete:enabled"_s)
        .set(backgroundColor, AppTheme::colorText(AppTheme::danger))
        .setText(u"color: white;"_s);
    sheet.rule(u"QPushButton#dropDatabaseDelete:disabled"_s)
        .set(backgroundColor, AppTheme::textDisabled);
    return sheet.text();
}

} // namespace

DropDatabaseDialog::DropDatabaseDialog(const QString &database, QWidget *parent)
    : QDialog(parent)
    , m_database(database)
{
    setWindowTitle(u"Drop Database"_s);
    setMinimumWidth(500);

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(
        QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));
    top->addWidget(icon);
    auto *texts = new QVBoxLayout;
    // The question is a plain-text label, so characters in the name that look like markup are
    // shown literally.
    QLabel *question =
        plainLabel(u"Are you sure you want to DROP database '%1'?"_s.arg(database), this);
    QFont bold = question->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 1);
    question->setFont(bold);
    texts->addWidget(question);
    QLabel *warning =
        plainLabel(u"⚠️ WARNING: This will permanently delete the database and ALL "
                   "its tables!\nThis action CANNOT be undone!"_s,
                   this);
    warning->setObjectName(u"dropDatabaseWarning"_s);
    texts->addWidget(warning);
    top->addLayout(texts);
    top->addStretch();
    layout->addLayout(top);
    layout->addSpacing(10);

    // This label is rich text so the name can be bold, which is why the name is HTML-escaped
    // first: a name such as a<b appears exactly as typed.
    auto *prompt = new QLabel(u"Type <b>%1</b> to confirm:"_s.arg(database.toHtmlEscaped()), this);
    prompt->setTextFormat(Qt::RichText);
    layout->addWidget(prompt);
    m_name = new QLineEdit(this);
    m_name->setPlaceholderText(u"Enter database name here"_s);
    layout->addWidget(m_name);

    auto *buttons = new QDialogButtonBox(this);
    // The two buttons are wired through their own clicked signals below, not through the box's
    // accepted or rejected signals.
    m_delete = buttons->addButton(u"Delete"_s, QDialogButtonBox::DestructiveRole);
    m_cancel = buttons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    m_delete->setObjectName(u"dropDatabaseDelete"_s);
    m_delete->setEnabled(false);
    layout->addWidget(buttons);
    // Set once the parts carry their names: the button box has already polished its buttons.
    setStyleSheet(dialogStyle());

    // The comparison is exact, so leading or trailing spaces or a different case keep Delete
    // disabled.
    connect(m_name, &QLineEdit::textChanged, this, [this] { m_delete->setEnabled(isConfirmed()); });
    connect(m_delete, &QPushButton::clicked, this, &DropDatabaseDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &DropDatabaseDialog::reject);
}

bool DropDatabaseDialog::isConfirmed() const
{
    return m_name->text() == m_database;
}

void DropDatabaseDialog::accept()
{
    // On a mismatch nothing happens: the dialog stays open and no result is set.
    if (isConfirmed())
        QDialog::accept();
}
