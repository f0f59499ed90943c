/*
 * Lays out a form of three pick-only combo boxes and a digits-only field, fills it from table
 * options read in the background, and turns the user's changes into option clauses for a save.
 * applyOptionsLoad keeps a successful read as the baseline in m_loaded and shows it with m_filling
 * set. Any later change of shown text calls markEdited. Choosing a character set rebuilds the
 * collation list from the catalog read with the options. pendingClauses compares the baseline with
 * what the form shows, and gives nothing until a read has succeeded.
 */
#include "OptionsPage.h"

#include "AppTheme.h"
#include "BridgeSession.h"
#include "ButtonStyle.h"
#include "DatabaseBridge.h"
#include "DesignerLoads.h"
#include "DesignerStyle.h"
#include "StyleRules.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

int findText(const QComboBox *combo, const QString &text)
{
    return combo->findText(text, Qt::MatchFixedString); // the whole text, letter case ignored
}

// An empty text shows nothing chosen; a text the list lacks is shown as the combo's own text.
void putOptionText(QComboBox *combo, const QString &text)
{
    // For example, "innodb" against a list holding "InnoDB" chooses that item, while "Aria" gives
    // index -1 and is written into the edit line, so the table's value still shows.
    const int index = text.isEmpty() ? -1 : findText(combo, text);
    combo->setCurrentIndex(index);
    if (index < 0)
        combo->setEditText(text);
}

// The form's combo boxes: the common bordered ones, rounder.
void addOptionCombo(StyleRules &sheet, const QString &combo)
{
    AppTheme::addComboRules(sheet, combo, true);
    // The same radius goes on the combo itself and on both selectors its popup list can match.
    for (const QString &part : {QString(), u" QListView"_s, u" QAbstractItemView"_s})
        sheet.rule(combo + part).setText(u"border-radius: 4px;"_s);
}

// The page's one sheet: the form's labels, its combo boxes and its field.
QString pageSheet()
{
    StyleRules sheet;
    addDesignerPageRules(sheet);
    addDesignerFormLabelRules(sheet, u"#designerOptionsForm QLabel"_s);
    // The selectors go by the object names set in the constructor, so renaming a combo there
    // leaves it unstyled.
    for (const QString &combo : {u"engineCombo"_s, u"charsetCombo"_s, u"collationCombo"_s})
        addOptionCombo(sheet, u"QComboBox#"_s + combo);
    sheet.rule(u"QLineEdit#autoIncrementEdit"_s)
        .set(QLatin1StringView("background"), AppTheme::bgBase)
        .set(QLatin1StringView("border"), solidBorder(AppTheme::border))
        .setText(u"border-radius: 4px; padding: 2px 6px;"_s)
        .set(QLatin1StringView("color"), AppTheme::textPrimary)
        .set(QLatin1StringView("selection-background-color"), AppTheme::selectionBg)
        .set(QLatin1StringView("selection-color"), AppTheme::selectionText);
    return sheet.text();
}

} // namespace

OptionsPage::OptionsPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                         DesignerLoads *loads, QWidget *parent)
    : DesignerTablePage(database, table, bridge, loads, parent)
{
    QVBoxLayout *layout = createPageLayout(pageSheet());
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll);

    m_form = new QWidget(scroll);
    m_form->setObjectName(u"designerOptionsForm"_s);
    auto *form = new QFormLayout(m_form);
    form->setContentsMargins(24, 20, 24, 12);
    form->setVerticalSpacing(10);
    form->setHorizontalSpacing(16);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_engine = createOptionCombo();
    m_engine->setObjectName(u"engineCombo"_s);
    {
        // Adding items to an empty combo makes the first one current; blocked, that change does
        // not reach markEdited, so a fresh page counts no edit.
        const QSignalBlocker blocker(m_engine);
        m_engine->addItems(
            {u"InnoDB"_s, u"MyISAM"_s, u"MEMORY"_s, u"CSV"_s, u"ARCHIVE"_s, u"BLACKHOLE"_s});
    }
    m_charset = createOptionCombo();
    m_charset->setObjectName(u"charsetCombo"_s);
    m_collation = createOptionCombo();
    m_collation->setObjectName(u"collationCombo"_s);
    m_autoIncrement = new QLineEdit(m_form);
    m_autoIncrement->setObjectName(u"autoIncrementEdit"_s);
    m_autoIncrement->setMinimumHeight(26);
    m_autoIncrement->setFixedWidth(280);
    // The value goes into the ALTER statement: digits only.
    m_autoIncrement->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_autoIncrement));
    connect(m_autoIncrement, &QLineEdit::textChanged, this, &OptionsPage::markEdited);

    form->addRow(u"Engine:"_s, m_engine);
    form->addRow(u"Character Set:"_s, m_charset);
    form->addRow(u"Collation:"_s, m_collation);
    form->addRow(u"Auto Increment:"_s, m_autoIncrement);
    scroll->setWidget(m_form);

    // Before any load the character sets are the common ones with utf8mb4 chosen, and the
    // collations are what the catalog holds for utf8mb4 before a read has filled it.
    populateCharacterSetChoices(QString());
    populateCollationsForCharset(u"utf8mb4"_s, QString());
    connect(m_charset, &QComboBox::currentIndexChanged, this, &OptionsPage::onCharsetChosen);
}

QComboBox *OptionsPage::createOptionCombo()
{
    auto *combo = new QComboBox(m_form);
    combo->setMinimumHeight(26);
    // The user picks from the list; the line edit only shows a text the list may lack.
    combo->setEditable(true);
    // Typing is refused, but setEditText can still write a value the list lacks into this line.
    combo->lineEdit()->setReadOnly(true);
    combo->lineEdit()->setFrame(false);
    combo->lineEdit()->setCursor(Qt::ArrowCursor);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(12);
    combo->setFixedWidth(280);
    combo->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    combo->view()->setMinimumWidth(440);
    combo->view()->setTextElideMode(Qt::ElideRight);
    // Each change of the shown text calls markEdited, unless the combo's signals are blocked.
    connect(combo, &QComboBox::currentTextChanged, this, &OptionsPage::markEdited);
    return combo;
}

void OptionsPage::onCharsetChosen(int index)
{
    // Index -1 comes with a cleared list. While a load fills the page, applyOptionsToUi puts the
    // table's own collation in place, which the clear below would drop.
    if (index < 0 || m_filling)
        return;
    // The collation of the former character set cannot go with the new one: forgotten, the new
    // one's default is chosen (or nothing, for a character set the server lacks).
    {
        const QSignalBlocker blocker(m_collation);
        m_collation->clear();
    }
    populateCollationsForCharset(m_charset->itemText(index), QString());
    markEdited();
}

void OptionsPage::populateCharacterSetChoices(const QString &preferred)
{
    const QSignalBlocker blocker(m_charset);
    // The choice shown before the rebuild survives it: chosen again if the new list holds it, else
    // written as text; utf8mb4 becomes current only when nothing was shown.
    const QString remembered = m_charset->currentText();
    m_charset->clear();
    m_charset->addItems(commonTableCharsets());
    const QString wanted = preferred.trimmed();
    // A preferred set missing from the common list goes in as item 0, so the table's value is a
    // real item.
    if (!wanted.isEmpty() && findText(m_charset, wanted) < 0)
        m_charset->insertItem(0, wanted);
    const int index = findText(m_charset, remembered);
    if (index >= 0)
        m_charset->setCurrentIndex(index);
    else if (!remembered.isEmpty())
        putOptionText(m_charset, remembered);
    else
        m_charset->setCurrentIndex(findText(m_charset, u"utf8mb4"_s));
}

void OptionsPage::populateCollationsForCharset(const QString &charset,
                                               const QString &preferredCollation)
{
    // The catalog is asked with the lowercased name; an empty name leaves the collation list
    // empty.
    const QString name = displayedCharset(charset).toLower();
    QString wanted = preferredCollation.trimmed();
    // The collation shown before the clear is wanted even if the new set lacks it, and would be
    // inserted below. onCharsetChosen clears the list first, so the new set's default is chosen
    // instead.
    if (wanted.isEmpty())
        wanted = m_collation->currentText().trimmed();
    const QSignalBlocker blocker(m_collation);
    m_collation->clear();
    if (name.isEmpty())
        return;
    m_collation->addItems(m_collations.collationsOf(name));
    int index = findText(m_collation, wanted);
    if (index < 0 && !wanted.isEmpty()) {
        // What the table has, although the list lacks it: shown, so that it is not changed.
        m_collation->insertItem(0, wanted);
        index = 0;
    }
    if (wanted.isEmpty())
        index = findText(m_collation, m_collations.defaultCollationOf(name));
    // A wanted collation missing from the catalog was inserted at 0 and is chosen. With nothing
    // wanted and no default found, the first item is chosen, or none on an empty list.
    m_collation->setCurrentIndex(index >= 0 ? index : (m_collation->count() > 0 ? 0 : -1));
}

void OptionsPage::loadTableOptions()
{
    if (!m_bridge)
        return;
    const QString database = m_database;
    const QString table = m_table;
    // The read captures copies of the names, not the page; the page is reached only through the
    // callback given to the watch.
    m_loads->watch<OptionsLoad>(m_bridge->runExclusive([database, table](BridgeSession &session) {
        return ::loadTableOptions(session, database, table);
    }),
                                this, [this](const OptionsLoad &load) { applyOptionsLoad(load); });
}

void OptionsPage::applyOptionsLoad(const OptionsLoad &load)
{
    if (!load.ok()) {
        // The form keeps what it showed, but pendingClauses now gives nothing, so a save writes no
        // option.
        m_optionsLoaded = false;
        return;
    }
    // A read that brings no collations keeps the catalog held before.
    if (!load.collations.isEmpty())
        m_collations = load.collations;
    m_loaded = load.options;
    applyOptionsToUi(m_loaded);
    m_optionsLoaded = true;
}

void OptionsPage::applyOptionsToUi(const TableOptions &options)
{
    // Set before any combo changes, so onCharsetChosen does not clear the collations the table has
    // while they are put in place.
    m_filling = true;
    putOptionText(m_engine, options.engine.trimmed());
    const QString charset = displayedCharset(options.charset);
    populateCharacterSetChoices(charset);
    {
        // Blocked, so choosing the table's set emits neither currentIndexChanged nor
        // currentTextChanged.
        const QSignalBlocker blocker(m_charset);
        putOptionText(m_charset, charset);
    }
    // The table's collation comes before the set's default, and goes in first when the catalog
    // lacks it.
    populateCollationsForCharset(charset, options.collation);
    m_autoIncrement->setText(options.autoIncrement);
    m_filling = false;
}

TableOptions OptionsPage::collectOptionsFromUi() const
{
    // Brace-initialised in the member order of TableOptions: reordering those members would swap
    // the values.
    return {m_engine->currentText().trimmed(), m_charset->currentText().trimmed(),
            m_collation->currentText().trimmed(), m_autoIncrement->text().trimmed()};
}

QList<QString> OptionsPage::pendingClauses() const
{
    return m_optionsLoaded ? optionClauses(m_loaded, collectOptionsFromUi()) : QList<QString>();
}

DesignClauses OptionsPage::saveClauses(const QSet<QString> &, const QMap<QString, QString> &) const
{
    // Table options do not depend on dropped or renamed columns, so both arguments go unused and
    // every clause is an add.
    DesignClauses clauses;
    clauses.adds = pendingClauses();
    return clauses;
}

void OptionsPage::reloadTheme()
{
    setStyleSheet(pageSheet());
}
