#pragma once

#include <QChar>
#include <QList>
#include <QString>

// Reading delimited text files.
//
// Reading a file: pass every line through stripCsvLineBom. Outside an open quoted field, skip
// lines that are blank and lines that isCsvSepDirectiveLine accepts, wherever they stand. Hand
// every other line to parseCsvLineIntoFields with one record state (fields, inQuotes, field)
// that starts empty/false/empty. When inQuotes is false afterwards, fields holds a whole
// record; take it and clear the list. While inQuotes stays true the record goes on in the next
// line (and blank and directive lines are then part of the field).

// The line without one leading U+FEFF.
QString stripCsvLineBom(QString line);

// True when the line, after the byte-order mark and blanks, starts with "sep=" in any letter case.
bool isCsvSepDirectiveLine(const QString &line);

// The delimiter combo's choices: 0 comma, 1 semicolon, 2 tab; anything else means comma.
QString csvDelimiterFromComboIndex(int index);
int csvDelimiterComboIndexForChar(QChar delimiter);

// Semicolon where the system locale writes decimal commas (so spreadsheets there expect it),
// comma elsewhere.
QChar defaultCsvListSeparator();

// Guesses comma, semicolon or tab from the first lines of a file by counting each outside double
// quotes. Ties between semicolon and another go to the semicolon; a tab must outnumber both;
// a sample without delimiters gives a comma. "sep=" directive lines are not counted.
QChar detectCsvDelimiterFromSample(const QList<QString> &lines);

// Splits one line into the fields of the current record with double-quote rules. A quoted part
// may start anywhere in a field; "" inside it is one quote. When the line ends inside quotes a
// line feed is added to the field and the record goes on in the next line.
void parseCsvLineIntoFields(const QString &line, QChar delimiter, QList<QString> &fields,
                            bool &inQuotes, QString &field);
// The same, also telling for every completed field whether any part of it stood in double
// quotes (quoted[i] for fields[i]), so that a reader can tell "" from an empty field;
// `fieldQuoted` carries that of the unfinished field to the next line.
void parseCsvLineIntoFields(const QString &line, QChar delimiter, QList<QString> &fields,
                            bool &inQuotes, QString &field, QList<bool> &quoted, bool &fieldQuoted);
