#pragma once

#include "DesignerPage.h"
#include "TableOptions.h"

#include <QPointer>

class DatabaseBridge;
class DesignerLoads;
class QComboBox;
class QLineEdit;
class QWidget;

// The Options page: the table's storage engine, character set, collation and next
// AUTO_INCREMENT value. The collations offered are the server's own, read with the options.
class OptionsPage final : public DesignerPage
{
    Q_OBJECT

public:
    OptionsPage(const QString &database, const QString &table, DatabaseBridge *bridge,
                DesignerLoads *loads, QWidget *parent = nullptr);

    QComboBox *engineCombo() const { return m_engine; }
    QComboBox *charsetCombo() const { return m_charset; }
    QComboBox *collationCombo() const { return m_collation; }
    QLineEdit *autoIncrementEdit() const { return m_autoIncrement; }

    bool optionsLoaded() const { return m_optionsLoaded; }
    const TableOptions &loadedOptions() const { return m_loaded; }
    // Reads the options in the background; a failed read leaves the page as it is and makes
    // the save write no option.
    void loadTableOptions();
    void applyOptionsLoad(const OptionsLoad &load);
    // Shows `options` without counting them as edits.
    void applyOptionsToUi(const TableOptions &options);
    TableOptions collectOptionsFromUi() const;
    // The option clauses of a save; none until the options were read.
    QList<QString> pendingClauses() const;
    DesignClauses saveClauses(const QSet<QString> &droppedColumns,
                              const QMap<QString, QString> &nameChanges) const override;

    void populateCharacterSetChoices(const QString &preferred);
    void populateCollationsForCharset(const QString &charset, const QString &preferredCollation);

    void reloadTheme() override;

private:
    QComboBox *createOptionCombo();
    void onCharsetChosen(int index);
    void markEdited();

    QString m_database;
    QString m_table;
    QPointer<DatabaseBridge> m_bridge;
    DesignerLoads *m_loads;
    QWidget *m_form = nullptr;
    QComboBox *m_engine = nullptr;
    QComboBox *m_charset = nullptr;
    QComboBox *m_collation = nullptr;
    QLineEdit *m_autoIncrement = nullptr;
    TableOptions m_loaded;
    CollationCatalog m_collations;
    bool m_optionsLoaded = false;
    bool m_filling = false; // a load fills the page: no edit to report
};
