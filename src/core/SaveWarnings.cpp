#include "SaveWarnings.h"

#include "BridgeSession.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The message line is one line, which shows about this many characters in a window of 1200
// pixels: the warnings named stop before it, the first one always named.
constexpr qsizetype kLineShown = 190;
// Beyond this a server's text (a trigger's own, say) is cut.
constexpr qsizetype kMessageShown = 100;
// Room kept for "; and N more." after the warnings named.
constexpr qsizetype kMoreShown = 16;

QString shownMessage(const SaveWarning &warning)
{
    // Every statement of the grid's save writes one row, so the server's row is always 1 and
    // would contradict the grid row named before it.
    static const QRegularExpression statementRow(QStringLiteral(" at row \\d+$"));
    QString text = warning.message;
    if (warning.gridRow >= 0)
        text.remove(statementRow);
    if (text.size() > kMessageShown)
        text = text.left(kMessageShown) + QStringLiteral("...");
    return text;
}

QString describe(const SaveWarning &warning, const QList<QString> &columnNames)
{
    QString place;
    if (warning.gridRow >= 0)
        place = QStringLiteral("row %1").arg(warning.gridRow + 1);
    if (const QString column = warningColumn(warning.message, columnNames); !column.isEmpty())
        place += (place.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("column ") +
                 column;
    const QString text = shownMessage(warning);
    return place.isEmpty() ? text : place + QStringLiteral(": ") + text;
}

} // namespace

void readSaveWarnings(BridgeSession &session, int gridRow, QList<SaveWarning> &read)
{
    if (read.size() >= kSaveWarningsRead)
        return;
    // Level, Code, Message.
    const QueryResult listed = session.query(QStringLiteral("SHOW WARNINGS"));
    for (const QList<QVariant> &row : listed.rows) {
        if (read.size() >= kSaveWarningsRead)
            break;
        read.append({gridRow, row.value(2).toString()});
    }
}

QString savedWithWarningsText(const QList<SaveWarning> &warnings, qint64 count,
                              const QList<QString> &columnNames)
{
    QString text =
        count == 1 ? QStringLiteral("Changes saved, but the server changed a value (1 warning)")
                   : QStringLiteral("Changes saved, but the server changed values (%1 warnings)")
                         .arg(count);
    if (warnings.isEmpty())
        return text + QLatin1Char('.');
    text += QStringLiteral(": ");
    qint64 named = 0;
    for (const SaveWarning &warning : warnings) {
        const QString item = describe(warning, columnNames);
        if (named > 0 && text.size() + 2 + item.size() + kMoreShown > kLineShown)
            break;
        text += (named > 0 ? QStringLiteral("; ") : QString()) + item;
        ++named;
    }
    if (count > named)
        text += QStringLiteral("; and %1 more").arg(count - named);
    return text + QLatin1Char('.');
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
