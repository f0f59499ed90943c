/*
 * Reads the JSON that a table copy puts on the clipboard and turns its cells into SQL literals.
 * parse accepts a single-table object or a document with a "tables" array, and reads each table's
 * name, CREATE statement, column names and rows. isDocument checks only the type.
 * appendCellLiteral appends one cell to an SQL text and returns false for a shape it cannot write,
 * leaving the caller to decide what to do.
 */
#include "TableClipboardDocument.h"

#include "TableClipboardFormat.h"

#include "SqlTextHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

QString documentType(const QJsonObject &document)
{
    return document.value("type"_L1).toString();
}

ClipboardTable readTable(const QJsonObject &object)
{
    ClipboardTable table;
    table.name = object.value("table_name"_L1).toString();
    table.createSql = object.value("create_sql"_L1).toString();
    for (const QJsonValue &column : object.value("columns"_L1).toArray())
        table.columns.append(column.toString());
    // Rows stay as JSON and are turned into SQL only later, cell by cell.
    table.rows = object.value("data"_L1).toArray();
    return table;
}

void appendQuoted(QString &sql, QStringView text)
{
    sql.append(u'\'');
    appendEscapedSqlStringContents(sql, text);
    sql.append(u'\'');
}

} // namespace

namespace TableClipboardDocument {

TableClipboardContent parse(const QByteArray &json)
{
    TableClipboardContent content;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Invalid JSON and a top-level array both end here.
    if (!document.isObject()) {
        content.error = u"Clipboard does not contain valid table data (JSON)."_s;
        return content;
    }
    const QJsonObject top = document.object();
    const QString type = documentType(top);
    if (type == QLatin1StringView(TableClipboardFormat::singleTableType)) {
        content.tables.append(readTable(top));
    } else if (type == QLatin1StringView(TableClipboardFormat::documentType)) {
        // An entry of "tables" that is not an object becomes a table with empty fields, because
        // toObject gives an empty object.
        for (const QJsonValue &table : top.value("tables"_L1).toArray())
            content.tables.append(readTable(table.toObject()));
    } else {
        content.error = u"Clipboard data is not a valid Vadrel object."_s;
    }
    return content;
}

bool isDocument(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return false;
    const QString type = documentType(document.object());
    return type == QLatin1StringView(TableClipboardFormat::documentType) ||
           type == QLatin1StringView(TableClipboardFormat::singleTableType);
}

bool appendCellLiteral(QString &sql, const QJsonValue &cell)
{
    switch (cell.type()) {
    case QJsonValue::Null:
        sql.append("NULL"_L1);
        return true;
    case QJsonValue::Bool:
        // Booleans are written as 1 and 0, without quotes.
        sql.append(cell.toBool() ? u'1' : u'0');
        return true;
    case QJsonValue::Double: {
        // Integers come back as 64-bit integers, every digit kept; other numbers in their
        // shortest exact form.
        const QVariant number = cell.toVariant();
        // Numbers are quoted like strings, e.g. 3 becomes '3' and 0.1 becomes '0.1'.
        appendQuoted(sql,
                     number.typeId() == QMetaType::LongLong
                         ? QString::number(number.toLongLong())
                         : QString::number(number.toDouble(), 'g', QLocale::FloatingPointShortest));
        return true;
    }
    case QJsonValue::String:
        appendQuoted(sql, cell.toString());
        return true;
    case QJsonValue::Object: {
        const QJsonObject object = cell.toObject();
        const QJsonValue encoded = object.value(QLatin1StringView(TableClipboardFormat::binaryKey));
        // A binary cell must be an object with the binary key as its only member and a string as
        // its value; any other object is refused.
        if (object.size() != 1 || !encoded.isString())
            return false;
        // Decoding aborts on any invalid base64, so damaged data is refused rather than written in
        // part.
        const auto decoded = QByteArray::fromBase64Encoding(
            encoded.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        // The decoded bytes are written as an SQL hex literal.
        appendSqlHexLiteral(sql, *decoded);
        return true;
    }
    // Arrays and undefined values have no literal; false tells the caller the cell could not be
    // written.
    case QJsonValue::Array:
    case QJsonValue::Undefined:
        break;
    }
    return false;
}

} // namespace TableClipboardDocument
