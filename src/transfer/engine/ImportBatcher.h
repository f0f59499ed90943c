#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// The most tuples and the most counted bytes (each tuple's UTF-8 length plus 2, the statement's
// prefix not counted) of one INSERT statement of an import, and how many rows lie between two
// progress lines of its log.
inline constexpr int kImportBatchSize = 5000;
inline constexpr qsizetype kImportBatchMaxBytes = 4194304;
inline constexpr int kImportProgressLogRows = 10000;

// Collects the value tuples of an import into multi-row INSERT statements: the prefix
// ("INSERT INTO `db`.`t` (`a`, `b`) VALUES ") followed by the tuples joined by ", ", without a
// terminating semicolon. A statement is handed on before a tuple that would take it past either
// limit, so a tuple larger than the byte limit goes alone.
class ImportBatcher final
{
public:
    // Takes one finished statement and the number of its tuples; false stops the import: no
    // further statement is handed on.
    using Consumer = std::function<bool(QByteArray statement, int rows)>;

    ImportBatcher(QByteArray prefix, Consumer consumer);

    // False once the consumer has refused a statement.
    bool append(QByteArrayView tuple);
    // Hands on what is pending (nothing when no tuple is); false when the consumer refused it
    // or an earlier statement.
    bool flush();

private:
    void startStatement();

    const QByteArray m_prefix;
    const Consumer m_consume;
    QByteArray m_statement;
    int m_rows = 0;
    qsizetype m_countedBytes = 0;
    bool m_refused = false;
};
