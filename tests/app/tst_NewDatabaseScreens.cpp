// Renders the New Database dialog (widget and QML window) and the routine wizard's pages in both
// themes into ${CMAKE_BINARY_DIR}/screenshots, so their look can be reviewed by eye.

#include "FunctionWizard.h"
#include "NewDatabaseDialog.h"
#include "NewDatabasePreview.h"
#include "QmlTestHost.h"
#include "ScreenshotFolder.h"
#include "ThemeManager.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// Builds the shot's file path as folder/name-dark.png or folder/name-light.png, creating the
// folder first; for example ("new-database-dialog-general", true) ends in
// "new-database-dialog-general-dark.png". A folder that cannot be made shows up as a failed save()
// in the caller's QVERIFY.
QString screenshotPath(const QString &name, bool dark)
{
    const QString folder = screenshotFolder();
    QDir().mkpath(folder);
    return QStringLiteral("%1/%2-%3.png")
        .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"));
}

// Switches the shared theme manager, then applies it to the whole application; the widget tests
// call this before building each widget.
void useTheme(bool dark)
{
    ThemeManager::instance()->setIsDark(dark);
    ThemeManager::instance()->applyToApp(qApp);
}

} // namespace

class tst_NewDatabaseScreens : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void widgetDialog();
    void qmlWindow();
    void routineWizard();
};

void tst_NewDatabaseScreens::initTestCase()
{
    // Fusion draws the same on every platform, so shots taken on different machines can be
    // compared.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

void tst_NewDatabaseScreens::widgetDialog()
{
    // Dark first, then light; a fresh dialog is built in each pass, after its theme is set.
    for (const bool dark : {true, false}) {
        useTheme(dark);
        NewDatabaseDialog dialog;
        dialog.findChild<QLineEdit *>("nameEdit")->setText("sales_2024");
        dialog.findChild<QComboBox *>("charsetCombo")->setCurrentText("latin1");
        dialog.show();
        // Grabbing before the window is exposed can give an empty or half-drawn image.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *tabs = dialog.findChild<QTabWidget *>("newDatabaseTabs");
        QVERIFY(dialog.grab().save(screenshotPath("new-database-dialog-general", dark)));
        // Index 1 is the preview tab; the second grab shows it with the same name and charset
        // entered.
        tabs->setCurrentIndex(1);
        QVERIFY(dialog.grab().save(screenshotPath("new-database-dialog-preview", dark)));
    }
    // The loop ends on light, so dark is restored for the tests that follow in this run.
    useTheme(true);
}

void tst_NewDatabaseScreens::qmlWindow()
{
    for (const bool dark : {true, false}) {
        // The QML window takes its theme from this host's own theme manager, so useTheme is not
        // called here.
        QmlTestHost host;
        host.themeManager().setIsDark(dark);
        QQmlComponent component(host.engine(), QUrl("qrc:/src/qml/dialogs/NewDatabaseDialog.qml"));
        // The pointer stays null when the component fails or its root is not a QQuickWindow;
        // QVERIFY2 then reports the component's errors.
        std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(window, qPrintable(component.errorString()));
        NewDatabasePreview preview;
        window->setProperty("statementSource", QVariant::fromValue<QObject *>(&preview));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->grabWindow().save(screenshotPath("new-database-window-empty", dark)));

        QQuickItem *content = window->contentItem();
        QmlTestHost::findItem(content, "nameField")->setProperty("text", "sales_2024");
        QmlTestHost::findItem(content, "charsetCombo")->setProperty("currentIndex", 2);
        QQuickItem *okButton = QmlTestHost::findItem(content, "okButton");
        // Waits until the OK button's background reaches the expected colour, so the next grab
        // shows the state after the name was entered.
        QTRY_COMPARE(QmlTestHost::colour(okButton, "background.color"), QColor("#007acc"));
        QVERIFY(window->grabWindow().save(screenshotPath("new-database-window-general", dark)));
        QmlTestHost::findItem(content, "tabBar")->setProperty("currentIndex", 1);
        QVERIFY(window->grabWindow().save(screenshotPath("new-database-window-preview", dark)));
    }
}

void tst_NewDatabaseScreens::routineWizard()
{
    for (const bool dark : {true, false}) {
        useTheme(dark);
        FunctionWizard wizard("shop", nullptr);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        wizard.findChild<QLineEdit *>("routineNameEdit")->setText("order_total");
        QVERIFY(wizard.grab().save(screenshotPath("routine-wizard-type", dark)));

        // Moves to the parameter page, where the table and its add button are looked up.
        wizard.next();
        auto *table = wizard.findChild<QTableWidget *>("parameterTable");
        const QList<QStringList> rows{
            {"customer_id", "INT", "IN"}, {"since", "DATE", "IN"}, {"total", "DECIMAL", "OUT"}};
        for (const QStringList &row : rows) {
            // Each click appends a row, so the new row is the last one; on the third click
            // rowCount is 3 and at is 2. Columns 0, 1 and 3 hold editors, and column 2 is left as
            // it is.
            wizard.findChild<QPushButton *>("addParameterButton")->click();
            const int at = table->rowCount() - 1;
            qobject_cast<QLineEdit *>(table->cellWidget(at, 0))->setText(row[0]);
            qobject_cast<QComboBox *>(table->cellWidget(at, 1))->setCurrentText(row[1]);
            qobject_cast<QComboBox *>(table->cellWidget(at, 3))->setCurrentText(row[2]);
        }
        QVERIFY(wizard.grab().save(screenshotPath("routine-wizard-parameters", dark)));

        // The code page follows the parameters; it is grabbed without further input.
        wizard.next();
        QVERIFY(wizard.grab().save(screenshotPath("routine-wizard-code", dark)));
    }
    // Dark is restored, as in widgetDialog.
    useTheme(true);
}

QTEST_MAIN(tst_NewDatabaseScreens)
#include "tst_NewDatabaseScreens.moc"
