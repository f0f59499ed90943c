// The export of a table to CSV, JSON or XLSX as the export wizard runs it: a job on a connection
// of its own that streams the rows into the file. bench/run.sh times it against the mariadb
// client writing the same rows (`mariadb --quick -B`) and against a small C program writing the
// same cells with libxlsxwriter in constant-memory mode (xlsx_floor.c), and compares peak memory
// over tables of different sizes.
//   bench_export run   <port> <user> <password> <database> <table> <csv|json|xlsx> <file>
//   bench_export stall <port> <user> <password> <database> <table> <csv|json|xlsx> <file>
// "run" prints the rows written; "stall" runs the export from the wizard's Start button
// (offscreen) and prints the longest time the window's thread went without serving its events.
// The tables come from bench_dump_table setup.
#include "ExportDialog.h"
#include "ExportJob.h"

#include "BenchSupport.h"
#include "DatabaseBridge.h"
#include "JobContext.h"
#include "SqlTextHelpers.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

ExportFormat formatNamed(const QString &name)
{
    return name == u"csv"_s    ? ExportFormat::Csv
           : name == u"json"_s ? ExportFormat::Json
                               : ExportFormat::Xlsx;
}

ConnectionInfo profileFrom(const QStringList &args)
{
    ConnectionInfo profile;
    profile.host = u"127.0.0.1"_s;
    profile.port = args.at(0).toInt();
    profile.username = args.at(1);
    profile.password = args.at(2);
    return profile;
}

int runExportJob(const QStringList &args)
{
    DatabaseBridge bridge;
    if (!connectBridge(bridge, args))
        return 1;
    const QueryResult columns = bridge.executeNativeQuerySync(
        u"SHOW COLUMNS FROM %1.%2"_s.arg(quoteName(args.at(3)), quoteName(args.at(4))));
    ExportRequest request;
    request.profile = profileFrom(args);
    request.database = args.at(3);
    request.table = args.at(4);
    request.format = formatNamed(args.at(5));
    request.filePath = args.at(6);
    for (const QList<QVariant> &row : columns.rows)
        request.columns.append(row.value(0).toString());
    JobContext job;
    ExportStatus status{ExportPhase::Exporting};
    const JobOutcome outcome = runExport(job, request, status);
    if (!outcome.isDone()) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(outcome.error));
        return 1;
    }
    std::printf("rows %lld\n", static_cast<long long>(outcome.counts.rows));
    return 0;
}

QPushButton *footerButton(const QDialog &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

int measureStall(const QStringList &args)
{
    DatabaseBridge bridge;
    if (!connectBridge(bridge, args))
        return 1;
    ExportDialog dialog(args.at(3), args.at(4), &bridge, nullptr);
    dialog.show();
    for (QRadioButton *format : dialog.findChildren<QRadioButton *>()) {
        if (format->text().contains(u'.' + args.at(5)))
            format->click();
    }
    for (QLineEdit *path : dialog.findChildren<QLineEdit *>()) {
        if (path->isHidden())
            path->setText(args.at(6));
    }
    dialog.findChild<QStackedWidget *>()->setCurrentIndex(4);
    footerButton(dialog, u"Next  "_s)->hide();
    footerButton(dialog, u"Start  "_s)->show();
    // The column list arrives in the background; the export starts once it is there.
    while (dialog.findChild<QListWidget *>()->count() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    GuiStallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    footerButton(dialog, u"Start  "_s)->click();
    while (!footerButton(dialog, u"Close"_s))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const QString log = dialog.findChild<QTextEdit *>()->toPlainText();
    if (!log.contains(u"Export completed successfully."_s)) {
        std::fprintf(stderr, "export failed: %s\n", qPrintable(log));
        return 1;
    }
    std::printf("export %.2f s, longest GUI-thread stall %.1f ms (%.1f ms of it busy)\n",
                clock.elapsed() / 1000.0, stalls.longestMs(), stalls.longestBusyMs());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool run = argc == 9 && qstrcmp(argv[1], "run") == 0;
    if (!run && !(argc == 9 && qstrcmp(argv[1], "stall") == 0)) {
        std::fprintf(stderr, "usage: bench_export run|stall <port> <user> <password> <database> "
                             "<table> <csv|json|xlsx> <file>\n");
        return 2;
    }
    // The job alone needs no windows: it starts as fast as the command-line client.
    if (run) {
        QCoreApplication app(argc, argv);
        return runExportJob(app.arguments().mid(2));
    }
    QApplication app(argc, argv);
    return measureStall(app.arguments().mid(2));
}
