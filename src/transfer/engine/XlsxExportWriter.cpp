#include "XlsxExportWriter.h"

#include "XlsxSheetCheck.h"

#include <QDir>
#include <QIODevice>

#include <cerrno>
#include <cstdio>
#include <locale.h>

namespace {

constexpr qint64 kCopyChunk = 1 << 20;
// The library's name for the workbook's one worksheet.
const QByteArray kSheetMember = QByteArrayLiteral("xl/worksheets/sheet1.xml");

QString workbookError(int result)
{
    return QStringLiteral("Cannot write the workbook: %1")
        .arg(QString::fromUtf8(lxw_strerror(lxw_error(result))));
}

// The system's text for `error` in the program's language: the writer's thread is in the C
// locale, whose messages are English.
QString systemMessage(int error)
{
    const locale_t own = uselocale(LC_GLOBAL_LOCALE);
    const QString message = qt_error_string(error);
    uselocale(own);
    return message;
}

} // namespace

// Numbers in the C notation on the calling thread while it lives. The library writes numbers
// (dates and times among them) with printf, which follows the locale: under a decimal comma a
// workbook would hold "12,5", which spreadsheet programs do not read as a number.
struct CNumbersScope
{
    CNumbersScope()
        : c(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
        , previous(c ? uselocale(c) : nullptr)
    {}
    ~CNumbersScope()
    {
        if (!c)
            return;
        uselocale(previous);
        freelocale(c);
    }
    CNumbersScope(const CNumbersScope &) = delete;
    CNumbersScope &operator=(const CNumbersScope &) = delete;

    locale_t c;
    locale_t previous;
};

// The open workbook: closed (written) by finish(), else freed without writing anything.
struct XlsxWorkbook
{
    ~XlsxWorkbook()
    {
        if (book)
            lxw_workbook_free(book);
    }

    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    XlsxCellFormats formats;
    QList<ExcelExportColumnKind> kinds;
    QList<DatabaseBridge::RawFieldKind> rawKinds;
};

XlsxExportWriter::XlsxExportWriter(QIODevice *out, const QString &sheetName, bool includeTitles,
                                   bool customQuery)
    : m_cNumbers(std::make_unique<CNumbersScope>())
    , m_out(out)
    , m_sheetName(sheetName)
    , m_includeTitles(includeTitles)
    , m_customQuery(customQuery)
    , m_file(QDir::tempPath() + QStringLiteral("/vadrel-export-XXXXXX.xlsx"))
{}

XlsxExportWriter::~XlsxExportWriter() = default;

bool XlsxExportWriter::begin(const ExportColumns &columns)
{
    // The temporary file holds the name for the library, which writes the file itself.
    if (!m_file.open())
        return fail(QStringLiteral("Cannot create a temporary file: ") + m_file.errorString());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    auto workbook = std::make_unique<XlsxWorkbook>();
    workbook->book = workbook_new_opt(QFile::encodeName(m_file.fileName()).constData(), &options);
    if (!workbook->book)
        return fail(QStringLiteral("Cannot create the workbook."));
    workbook->sheet = workbook_add_worksheet(workbook->book, m_sheetName.toUtf8().constData());
    if (!workbook->sheet)
        return fail(QStringLiteral("Cannot create the worksheet \"%1\".").arg(m_sheetName));
    const auto format = [&](const char *pattern) {
        lxw_format *created = workbook_add_format(workbook->book);
        if (created)
            format_set_num_format(created, pattern);
        return created;
    };
    workbook->formats = {format("dd/mm/yyyy hh:mm:ss AM/PM"), format("dd/mm/yyyy"),
                         format("hh:mm:ss")};
    if (!workbook->formats.dateTime || !workbook->formats.date || !workbook->formats.time)
        return fail(QStringLiteral("Cannot create the workbook's cell formats."));
    workbook->kinds = excelColumnKinds(columns.dataTypes, m_customQuery);
    workbook->rawKinds = columns.rawKinds;
    m_workbook = std::move(workbook);

    if (m_includeTitles) {
        for (qsizetype i = 0; i < columns.titles.size(); ++i) {
            const QByteArray title = columns.titles[i].toUtf8();
            if (!checkWrite(writeRawXlsxCell(
                    m_workbook->sheet, m_row, int(i), title.constData(),
                    static_cast<unsigned long>(title.size()), DatabaseBridge::RawFieldKind::Other,
                    ExcelExportColumnKind::Text, m_workbook->formats, nullptr)))
                return false;
        }
        ++m_row;
    }
    return true;
}

bool XlsxExportWriter::writeRow(const ExportCell *cells)
{
    if (m_row >= LXW_ROW_MAX)
        return fail(QStringLiteral("The result has more rows than a worksheet holds (%1).")
                        .arg(LXW_ROW_MAX));
    const XlsxWorkbook &workbook = *m_workbook;
    for (qsizetype i = 0; i < workbook.rawKinds.size(); ++i) {
        const ExportCell &cell = cells[i];
        if (!cell.data)
            continue;
        // The first cell of a row makes the library write the row before it into the sheet's
        // file; a failed write is caught right after the call, while errno holds its reason.
        errno = 0;
        const int result = writeRawXlsxCell(workbook.sheet, m_row, int(i), cell.data, cell.length,
                                            workbook.rawKinds[i], workbook.kinds.value(i),
                                            workbook.formats, &m_cuts);
        const int writeError = errno;
        if (!checkWrite(result) || !checkSheetFile(writeError))
            return false;
    }
    ++m_row;
    return true;
}

bool XlsxExportWriter::finish()
{
    if (!flushSheetFile())
        return false;
    // Most of an export's time goes here: the library assembles and compresses the file.
    const lxw_error closed = workbook_close(std::exchange(m_workbook->book, nullptr));
    if (closed != LXW_NO_ERROR)
        return fail(workbookError(closed));
    if (const XlsxSheetCheck sheet = checkXlsxSheetIsWhole(m_file.fileName(), kSheetMember);
        !sheet.ok())
        return fail(cannotWriteText(sheet.error));
    return copyWorkbook();
}

bool XlsxExportWriter::checkSheetFile(int writeError)
{
    // The library writes the rows into this file and does not look at how that went. The file
    // is this thread's alone: its error flag is read without taking its lock, once per cell.
    FILE *rows = m_workbook->sheet->optimize_tmpfile;
    return !rows || !ferror_unlocked(rows) ||
           fail(cannotWriteText(systemMessage(writeError != 0 ? writeError : EIO)));
}

bool XlsxExportWriter::flushSheetFile()
{
    // The last row waits in memory until the workbook is closed, and the file's buffer with it.
    errno = 0;
    lxw_worksheet_write_single_row(m_workbook->sheet);
    if (const int writeError = errno; !checkSheetFile(writeError))
        return false;
    FILE *rows = m_workbook->sheet->optimize_tmpfile;
    return !rows || std::fflush(rows) == 0 || fail(cannotWriteText(systemMessage(errno)));
}

bool XlsxExportWriter::checkWrite(int result)
{
    return result == LXW_NO_ERROR || fail(workbookError(result));
}

bool XlsxExportWriter::copyWorkbook()
{
    // The library wrote the file by its name; read it afresh.
    QFile written(m_file.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read the written workbook: ") + written.errorString());
    QByteArray chunk;
    while (!(chunk = written.read(kCopyChunk)).isEmpty()) {
        if (!writeOut(*m_out, chunk))
            return false;
    }
    if (written.error() != QFileDevice::NoError)
        return fail(QStringLiteral("Cannot read the written workbook: ") + written.errorString());
    return true;
}
