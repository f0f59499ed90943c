// The query tab on a large table: the time from Run to the first page on screen, and the memory
// a tab holds while the user pages through the result. bench/run.sh compares the first figure
// with the same paged statement sent through the mariadb client.
//   bench_query_page page <port> <user> <password> <database> <table> <runs> <pages>
// Prints "first_page_ms <median>" and the resident memory before, after the first page and
// after paging forward <pages> times, each at 100 and at 5000 rows a page.
#include "DatabaseBridge.h"
#include "QueryExecution.h"
#include "QueryWidget.h"
#include "SqlCodeEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

long residentKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QToolButton *buttonWithText(QWidget *tab, const QString &text)
{
    const auto buttons = tab->findChildren<QToolButton *>();
    return *std::find_if(buttons.begin(), buttons.end(),
                         [&](QToolButton *button) { return button->text() == text; });
}

// Waits until `signal` of `sender` comes, and returns the time it took after `action`.
template <typename Signal, typename Action>
double timed(QueryExecution *sender, Signal signal, Action action)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    action();
    loop.exec();
    // The page is on screen once the window has handled the updates it posted: layout and paint.
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.value(0) != u"page"_s || args.size() < 8) {
        std::fprintf(stderr,
                     "usage: bench_query_page page port user password database table runs pages\n");
        return 2;
    }
    ConnectionInfo info;
    info.host = u"127.0.0.1"_s;
    info.port = args.value(1).toInt();
    info.username = args.value(2);
    info.password = args.value(3);
    const QString database = args.value(4);
    const QString table = args.value(5);
    const int runs = args.value(6).toInt();
    const int pages = args.value(7).toInt();
    DatabaseBridge bridge;
    if (const ConnectResult connected = bridge.connectSync(info); !connected.ok()) {
        std::fprintf(stderr, "connect failed: %s\n", qPrintable(connected.error));
        return 1;
    }

    QMainWindow window;
    auto *tab = new QueryWidget(&bridge, u"bench"_s, {{u"bench"_s, &bridge}}, database, {database});
    window.setCentralWidget(tab);
    window.resize(1200, 800);
    window.show();
    auto *execution = tab->findChild<QueryExecution *>();
    auto *editor = tab->findChild<SqlCodeEditor *>();
    QToolButton *run = buttonWithText(tab, u" Run"_s);
    const auto barButtons = buttonWithText(tab, u" Export Wizard"_s)
                                ->parentWidget()
                                ->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    // export, first, previous, next, last
    QToolButton *next = barButtons.value(3);
    QWidget *pagingBar = buttonWithText(tab, u" Export Wizard"_s)->parentWidget();
    auto *pageSize = pagingBar->findChild<QComboBox *>();
    QLabel *pageLabel = pagingBar->findChildren<QLabel *>(Qt::FindDirectChildrenOnly).value(1);
    auto *grid = tab->findChild<QTableView *>();
    editor->setPlainText(u"SELECT * FROM "_s + table);

    const auto runOnce = [&] {
        // The count runs after the page and is not part of the time to the first page; it is
        // let finish so that it does not hold the connection for the next run.
        QEventLoop waiting;
        bool counted = false;
        const QMetaObject::Connection done =
            QObject::connect(execution, &QueryExecution::countFinished, &waiting, [&] {
                counted = true;
                waiting.quit();
            });
        const double ms =
            timed(execution, &QueryExecution::statementFinished, [&] { run->click(); });
        if (!counted)
            waiting.exec();
        QObject::disconnect(done);
        return ms;
    };
    for (int i = 0; i < 3; ++i)
        runOnce(); // warm-up
    QList<double> times;
    for (int i = 0; i < runs; ++i)
        times.append(runOnce());
    std::sort(times.begin(), times.end());
    std::printf("first_page_ms %.3f\n", times.at(times.size() / 2));
    std::printf("first_page_rows %d\n", grid->model()->rowCount());

    for (const QString &size : {u"5000"_s, u"100"_s}) { // each differs from the one before
        const long before = residentKilobytes();
        timed(execution, &QueryExecution::statementFinished,
              [&] { pageSize->setCurrentText(size); });
        const long first = residentKilobytes();
        for (int i = 0; i < pages; ++i)
            timed(execution, &QueryExecution::statementFinished, [&] { next->click(); });
        std::printf("rss_kb page_size %s: before %ld, first page %ld, after %d more pages %ld "
                    "(page %s holds %d rows)\n",
                    qPrintable(size), before, first, pages, residentKilobytes(),
                    qPrintable(pageLabel->text()), grid->model()->rowCount());
    }
    return 0;
}
