/*
 * Puts one query widget into a main window's tab area and finds its parts by type, object name,
 * button text or creation order, so tests can drive it as a user would. The constructor resolves
 * all handles once; the unnamed buttons and pickers are told apart only by their order among a
 * toolbar's direct children. Statement completion is observed through a signal spy that is cleared
 * before each click, so a wait only sees the signal that click causes.
 */
#include "QueryTab.h"

#include "QueryExecution.h"
#include "QueryWidget.h"
#include "SqlCodeEditor.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <type_traits>

using namespace Qt::StringLiterals;

namespace {

// The children of `parent` of that type without text, in creation order.
template <typename T> QList<T *> findUnnamed(QWidget *parent)
{
    // For tool buttons only those without text are kept; for any other type every direct child is
    // kept.
    QList<T *> found;
    for (T *child : parent->findChildren<T *>(Qt::FindDirectChildrenOnly)) {
        if constexpr (std::is_same_v<T, QToolButton>) {
            if (!child->text().isEmpty())
                continue;
        }
        found.append(child);
    }
    return found;
}

} // namespace

QueryTab::QueryTab(DatabaseBridge *bridge, const QString &db, const QList<QString> &databases,
                   QMap<QString, DatabaseBridge *> others)
{
    tabs = new QTabWidget(&window);
    window.setCentralWidget(tabs);
    // The tab's own bridge is always listed as "local", replacing any entry of that name in
    // `others`.
    others.insert(u"local"_s, bridge);
    widget = new QueryWidget(bridge, u"local"_s, others, db,
                             databases.isEmpty() ? QList<QString>{db} : databases);
    tabs->addTab(widget, u"Query 1"_s);
    widget->setTabName(u"Query 1"_s);
    // Mirrors the main window's title rule: a modified text gets a leading "* ".
    QObject::connect(widget, &QueryWidget::modificationChanged, tabs, [this](bool modified) {
        tabs->setTabText(0, modified ? u"* Query 1"_s : u"Query 1"_s);
    });
    window.resize(900, 600);
    editor = widget->findChild<SqlCodeEditor *>();
    execution = widget->findChild<QueryExecution *>();
    results = widget->findChild<QTabWidget *>();
    grid = widget->findChild<QTableView *>();
    messages = widget->findChild<QTreeWidget *>(u"messageTree"_s);
    summaryList = widget->findChild<QTreeWidget *>(u"summaryTree"_s);
    // The toolbar buttons carry a leading space in their text, so the comparison includes it.
    for (QToolButton *button : widget->findChildren<QToolButton *>()) {
        if (button->text() == u" Run"_s)
            runButton = button;
        else if (button->text() == u" Explain"_s)
            explain = button;
        else if (button->text() == u" Export Wizard"_s)
            exportButton = button;
    }
    // Stop is the first textless button beside Run; the first textless combo box there picks the
    // connection, the second the database.
    stop = findUnnamed<QToolButton>(runButton->parentWidget()).value(0);
    const auto pickers = findUnnamed<QComboBox>(runButton->parentWidget());
    connectionPicker = pickers.value(0);
    databasePicker = pickers.value(1);
    // The textless buttons beside Export, in creation order: first, previous, next, last.
    pageButtons = findUnnamed<QToolButton>(exportButton->parentWidget());
    // The time label precedes the page label in that toolbar.
    const auto barLabels = exportButton->parentWidget()->findChildren<QLabel *>();
    timeLabel = barLabels.value(0);
    pageLabel = barLabels.value(1);
    pageSize = exportButton->parentWidget()->findChild<QComboBox *>();
    // Both spies watch the execution object found above.
    finished = std::make_unique<QSignalSpy>(execution, &QueryExecution::statementFinished);
    counted = std::make_unique<QSignalSpy>(execution, &QueryExecution::countFinished);
}

bool QueryTab::run(const QString &text)
{
    editor->setPlainText(text);
    return clickAndWait(runButton);
}

bool QueryTab::clickAndWait(QToolButton *button)
{
    // Cleared first, so the wait returns true only for a statementFinished that arrives within 20
    // seconds of this click.
    finished->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    return finished->wait(20000);
}

bool QueryTab::chooseConnection(const QString &name)
{
    const int index = connectionPicker->findText(name);
    if (index < 0)
        return false;
    connectionPicker->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which is the signal a user's choice sends.
    emit connectionPicker->activated(index);
    // Waits up to 10 seconds for the database picker to show a chosen database.
    return QTest::qWaitFor([this] { return !databasePicker->currentText().isEmpty(); }, 10000);
}

bool QueryTab::chooseDatabase(const QString &name)
{
    const int index = databasePicker->findText(name);
    if (index < 0)
        return false;
    databasePicker->setCurrentIndex(index);
    emit databasePicker->activated(index);
    return true;
}

QString QueryTab::summary(const QString &key) const
{
    const auto labels = widget->findChildren<QLabel *>();
    // The value label is the one created right after the label whose text is `key`.
    const qsizetype at = labels.indexOf(*std::find_if(
        labels.begin(), labels.end(), [&](const QLabel *label) { return label->text() == key; }));
    return labels.value(at + 1)->text();
}

QString QueryTab::lastMessage(int column) const
{
    // With no messages the index is -1, topLevelItem gives null and the result is an empty string.
    const QTreeWidgetItem *item = messages->topLevelItem(messages->topLevelItemCount() - 1);
    return item ? item->text(column) : QString();
}

QString QueryTab::cell(int row, int column) const
{
    // Empty until the grid has a model.
    return grid->model() ? grid->model()->index(row, column).data().toString() : QString();
}

QString QueryTab::enabledPageButtons() const
{
    QString state;
    for (const QToolButton *button : pageButtons)
        state += button->isEnabled() ? u'1' : u'0';
    // One digit per page button in order, then the page size picker: "00101" means first and
    // previous off, next on, last off, page size on.
    return state + (pageSize->isEnabled() ? u'1' : u'0');
}
