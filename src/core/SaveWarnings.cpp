#include "SaveWarnings.h"

#include "BridgeSession.h"

#include <QRegularExpression>

#include <mysqld_error.h>

#include <algorithm>

namespace {

// The message line is one line, which shows about this many characters in a window of 1200
// pixels: the warnings named stop before it, the first one always named.
constexpr qsizetype kLineShown = 190;
// Beyond this a server's text (a trigger's own, say) is cut.
constexpr qsizetype kMessageShown = 100;
// Room kept for "; and N more." after the warnings named.
constexpr qsizetype kMoreShown = 16;

// The server's " at row N" at the end of its text: the row within the statement.
const QRegularExpression &statementRow()
{
    static const QRegularExpression row(QStringLiteral(" at row (\\d+)$"));
    return row;
}

// Whether the server's warning says that the value stored is not the one sent or kept. A lax
// server stores a value that does not fit as another (cut, clipped, rounded, a NULL or a wrong
// value as the type's empty one, a value nobody gave as the type's default, a generated column's
// own value in place of the one sent); any server rounds a number to a smaller scale (1265, as a
// note). Every other warning or note changed no value.
bool changesValue(int code)
{
    switch (code) {
    case ER_BAD_NULL_ERROR:
    case ER_WARN_NULL_TO_NOTNULL:
    case ER_WARN_DATA_OUT_OF_RANGE:
    case WARN_DATA_TRUNCATED:
    case ER_TRUNCATED_WRONG_VALUE:
    case ER_WARN_INVALID_TIMESTAMP:
    case ER_INVALID_CHARACTER_STRING:
    case ER_WARN_ALLOWED_PACKET_OVERFLOWED:
    case ER_NO_DEFAULT_FOR_FIELD:
    case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:
    case ER_ILLEGAL_VALUE_FOR_TYPE:
    case ER_DATA_TOO_LONG:
    case ER_DATETIME_FUNCTION_OVERFLOW:
    case ER_DATA_OUT_OF_RANGE:
    case ER_DATA_OVERFLOW:
    case ER_DATA_TRUNCATED:
    case ER_BAD_DATA:
    case ER_WARNING_NON_DEFAULT_VALUE_FOR_GENERATED_COLUMN:
        return true;
    default:
        return false;
    }
}

// The row a warning of a statement that wrote `rowCount` rows from `firstRow` on is about.
qint64 warningRow(const QString &message, qint64 firstRow, qint64 rowCount)
{
    if (firstRow < 0)
        return -1;
    const QRegularExpressionMatch named = statementRow().match(message);
    if (named.hasMatch()) {
        const qint64 within = named.captured(1).toLongLong();
        return within >= 1 && within <= rowCount ? firstRow + within - 1 : -1;
    }
    return rowCount == 1 ? firstRow : -1;
}

// Adds `warning` to `read`, which holds those that changed a value before the others and at
// most kSaveWarningsRead: one that changed a value takes the place of the last one that did not.
void keep(const SaveWarning &warning, QList<SaveWarning> &read)
{
    const qsizetype values =
        std::find_if(read.cbegin(), read.cend(),
                     [](const SaveWarning &kept) { return !changesValue(kept.code); }) -
        read.cbegin();
    const bool value = changesValue(warning.code);
    if (read.size() >= kSaveWarningsRead) {
        if (!value || values == read.size())
            return;
        read.removeLast();
    }
    read.insert(value ? values : read.size(), warning);
}

// Whether what is read already names as many values changed as are kept.
bool readFull(const QList<SaveWarning> &read)
{
    return read.size() >= kSaveWarningsRead && changesValue(read.at(kSaveWarningsRead - 1).code);
}

// SHOW WARNINGS lists Level, Code, Message.
void addListed(const QueryResult &listed, qint64 firstRow, qint64 rowCount,
               QList<SaveWarning> &read)
{
    for (const QList<QVariant> &row : listed.rows) {
        if (readFull(read))
            break;
        SaveWarning listedWarning;
        listedWarning.message = row.value(2).toString();
        listedWarning.row = warningRow(listedWarning.message, firstRow, rowCount);
        listedWarning.code = row.value(1).toInt();
        listedWarning.note = row.value(0).toString() == QLatin1String("Note");
        keep(listedWarning, read);
    }
}

// The server's text, without its row within the statement where the row named before it
// replaces that; cut to kMessageShown where the message has no room for more.
QString shownMessage(const SaveWarning &warning, bool cut)
{
    QString text = warning.message;
    if (warning.row >= 0)
        text.remove(statementRow());
    if (cut && text.size() > kMessageShown)
        text = text.left(kMessageShown) + QStringLiteral("...");
    return text;
}

QString describe(const SaveWarning &warning, const QList<QString> &columnNames, bool cut = true)
{
    QString place = warning.rowName;
    if (place.isEmpty() && warning.row >= 0)
        place = QStringLiteral("row %1").arg(warning.row + 1);
    if (const QString column = warningColumn(warning.message, columnNames); !column.isEmpty())
        place += (place.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("column ") +
                 column;
    const QString text = shownMessage(warning, cut);
    return place.isEmpty() ? text : place + QStringLiteral(": ") + text;
}

// What the warnings read report, before the list: "the server changed values (2 warnings)",
// "a note from the server", ... Warnings not read are taken for no kind: the server's count says
// how many there are in all.
QString headline(const QString &done, const QList<SaveWarning> &warnings, qint64 count)
{
    qint64 values = 0;
    bool onlyNotes = true; // among the warnings read that changed no value
    for (const SaveWarning &warning : warnings) {
        if (changesValue(warning.code))
            ++values;
        else
            onlyNotes = onlyNotes && warning.note;
    }
    const qint64 others = warnings.size() - values;
    if (values > 0) {
        QString text = done + QStringLiteral(", but the server changed ") +
                       (values == 1 ? QStringLiteral("a value") : QStringLiteral("values"));
        if (others == 1)
            text += onlyNotes ? QStringLiteral(" and left a note")
                              : QStringLiteral(" and left another warning");
        else if (others > 1)
            text += onlyNotes ? QStringLiteral(" and left notes")
                              : QStringLiteral(" and left other warnings");
        return text + (count == 1 ? QStringLiteral(" (1 warning)")
                                  : QStringLiteral(" (%1 warnings)").arg(count));
    }
    const bool notes = others > 0 && onlyNotes && count <= warnings.size();
    QString what;
    if (count == 1)
        what = notes ? QStringLiteral("a note") : QStringLiteral("a warning");
    else
        what = (notes ? QStringLiteral("%1 notes") : QStringLiteral("%1 warnings")).arg(count);
    return done + QStringLiteral(", with ") + what + QStringLiteral(" from the server");
}

} // namespace

void readSaveWarnings(BridgeSession &session, qint64 firstRow, qint64 rowCount,
                      QList<SaveWarning> &read)
{
    if (!readFull(read))
        addListed(session.query(QStringLiteral("SHOW WARNINGS")), firstRow, rowCount, read);
}

void readSaveWarnings(DatabaseBridge &connection, qint64 firstRow, qint64 rowCount,
                      QList<SaveWarning> &read)
{
    if (!readFull(read))
        addListed(connection.executeNativeQuerySync(QStringLiteral("SHOW WARNINGS")), firstRow,
                  rowCount, read);
}

QString savedWithWarningsText(const QString &done, const QList<SaveWarning> &warnings, qint64 count,
                              const QList<QString> &columnNames, WarningsNamed named)
{
    QString text = headline(done, warnings, count);
    if (warnings.isEmpty())
        return text + QLatin1Char('.');
    text += QStringLiteral(": ");
    // Values changed first: a note never hides one.
    QList<SaveWarning> ordered = warnings;
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const SaveWarning &warning) { return changesValue(warning.code); });
    qint64 shown = 0;
    for (const SaveWarning &warning : std::as_const(ordered)) {
        const QString item = describe(warning, columnNames);
        if (named == WarningsNamed::InOneLine && shown > 0 &&
            text.size() + 2 + item.size() + kMoreShown > kLineShown)
            break;
        text += (shown > 0 ? QStringLiteral("; ") : QString()) + item;
        ++shown;
    }
    if (count > shown)
        text += QStringLiteral("; and %1 more").arg(count - shown);
    return text + QLatin1Char('.');
}

QString statementErrorText(const QString &error, qint64 firstRow, qint64 rowCount,
                           const QList<QString> &columnNames)
{
    // Only the server's own "at row N" says which row failed: an error of a statement of one
    // row (a lost connection, say) need not be about the row.
    SaveWarning failed;
    failed.row =
        statementRow().match(error).hasMatch() ? warningRow(error, firstRow, rowCount) : -1;
    failed.message = error;
    return failed.row < 0 ? error : describe(failed, columnNames, false);
}

QString warningColumn(const QString &message, const QList<QString> &columnNames)
{
    // The server writes a name unquoted inside its quotes: `db`.`table`.`name` at row 1 (an
    // incorrect value), or 'name' after "column" or "Field" (a value cut or clipped, a NULL
    // refused, a missing default). The first form is looked for first: the value that such a
    // message quotes could look like the second. Unquoted, a name may hold another one followed
    // by a quote ('a' in 'a'b'), so the longest name found wins.
    const auto longestFound = [&columnNames](const auto &found) {
        QString longest;
        for (const QString &column : columnNames) {
            if (column.size() > longest.size() && found(column))
                longest = column;
        }
        return longest;
    };
    const QString fullName = longestFound([&message](const QString &column) {
        return message.contains(QStringLiteral(".`%1` at row ").arg(column), Qt::CaseInsensitive);
    });
    if (!fullName.isEmpty())
        return fullName;
    return longestFound([&message](const QString &column) {
        const QString quoted = QLatin1Char('\'') + column + QLatin1Char('\'');
        return message.contains(QStringLiteral("column ") + quoted, Qt::CaseInsensitive) ||
               message.contains(QStringLiteral("field ") + quoted, Qt::CaseInsensitive);
    });
}
