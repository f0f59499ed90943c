#pragma once

#include "ConverterProcess.h"
#include "ExcelConverter.h"

#include <QList>
#include <QObject>
#include <QString>

// What the sheet listing found: the sheets and the interpreter that listed them, or the text
// of the "Excel Error" box.
struct [[nodiscard]] ExcelSheetListing
{
    QList<QString> sheets;
    QString interpreter;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// What the header call found: the first row's names, or a box to show (title and text).
struct [[nodiscard]] ExcelHeaderListing
{
    QList<QString> names;
    QString errorTitle;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// The two questions the import wizard asks the Excel converter before an import: which sheets
// a workbook has (trying the interpreters in turn; the first that answers is kept for the
// rest), and the column names of a sheet. Each runs the converter in the background and
// answers with a signal; the GUI never waits for it. Destroying the inspector stops a call
// still running, and it then answers nothing.
class ExcelSourceInspector final : public QObject
{
    Q_OBJECT

public:
    explicit ExcelSourceInspector(ExcelConverter converter, QObject *parent = nullptr);

    const ExcelConverter &converter() const { return m_converter; }

    void listSheets(const QString &path);
    // `interpreter` as the listing found it; an empty one fails at once.
    void fetchHeaders(const QString &interpreter, const QString &path, const QString &sheet);
    // Stops the call still running; it answers nothing.
    void cancel();

signals:
    void sheetsListed(const ExcelSheetListing &listing);
    void headersFetched(const ExcelHeaderListing &headers);

private:
    void tryNextInterpreter();
    void onListingRun(const ConverterRun &run);
    void onHeaderRun(const ConverterRun &run);

    const ExcelConverter m_converter;
    ConverterProcess *m_process = nullptr;
    enum class Call { None, Listing, Headers } m_call = Call::None;
    QString m_path;
    int m_candidate = 0;
    QString m_lastTried;
    QString m_lastOutput;
    bool m_scriptAnswered = false; // a candidate ran the script, which answered with an error
    QString m_interpreter;
};
