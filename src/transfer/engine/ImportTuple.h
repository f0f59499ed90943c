#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// How the import writes a value into a target column.
enum class ImportColumnKind {
    Text,    // the value's text as a string literal; the server converts it to the column's type
    Binary,  // BINARY, VARBINARY, BLOB and the spatial types: hexadecimal text (as the exports
             // write bytes, a spatial value's SRID among them) becomes those bytes, any other
             // text is stored as its UTF-8 bytes (which the server refuses for a spatial column)
    Bit,     // BIT: as Binary; in a workbook, decimal digits are the number they spell
    Integer, // the integer types and YEAR: a whole number written as digits goes bare, as the
             // number it is (the text '0' would make YEAR 2000, the number 0 is 0000)
};

// The kind of a column of the type DESCRIBE reports ("varbinary(16)", "int(11) unsigned", ...).
ImportColumnKind importColumnKindForType(const QString &sqlType);

// One value tuple of an INSERT statement, "(v1, v2, ...)", built from the values of one source
// row in the order of the target columns. Every literal reads the same whatever the session's
// sql_mode; nothing of the values can end the literal or the statement.
class ImportTuple final
{
public:
    explicit ImportTuple(QList<ImportColumnKind> kinds);

    // Starts a new tuple; then one append per target column, in order, then finish().
    void begin();
    void appendNull();
    // A string value, UTF-8.
    void appendText(QByteArrayView utf8);
    // A text cell of a workbook: as appendText, but in a BIT column a text of decimal digits is
    // the number it spells. A workbook holds BIT values as numbers, and the export writes those
    // a spreadsheet's number cannot hold exactly (2^53 and up) as the text of their digits.
    void appendWorkbookText(QByteArrayView utf8);
    // A number written bare. The caller has checked that it is a JSON number.
    void appendNumber(QByteArrayView number);
    void appendBool(bool value);
    // The tuple's text; valid until the next begin().
    const QByteArray &finish();

private:
    void separate();

    QList<ImportColumnKind> m_kinds;
    QByteArray m_text;
    qsizetype m_column = 0;
};
