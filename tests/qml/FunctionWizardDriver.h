/*
 * Drives the routine wizard window from a test. setRoutine sets the name field and checks the
 * function or procedure radio, addParams appends parameter rows to the wizard's paramsModel, and
 * buildSql calls the window's own buildSql to read the statement it would run. Every lookup goes
 * through the window passed in, which the caller keeps alive.
 */
#pragma once

#include "WizardTestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

// One parameter row of the routine wizard.
struct RoutineParam
{
    // A row left at its defaults is an IN parameter of type INT with length 255, so only the name
    // has to be set.
    QString name;
    QString type = QStringLiteral("INT");
    QString length = QStringLiteral("255");
    QString mode = QStringLiteral("IN");
};
Q_DECLARE_METATYPE(QList<RoutineParam>)

// Fills the routine wizard the way its pages do and reads what it builds.
class FunctionWizardDriver
{
public:
    explicit FunctionWizardDriver(QQuickWindow *wizard)
        : m_wizard(wizard)
    {}

    QObject *params() const
    {
        return m_wizard->findChild<QObject *>(QStringLiteral("paramsModel"));
    }

    void setRoutine(const QString &name, bool isFunction) const
    {
        WizardTest::itemNamed(m_wizard, "routineNameField")->setProperty("text", name);
        WizardTest::itemNamed(m_wizard, isFunction ? "functionRadio" : "procedureRadio")
            ->setProperty("checked", true);
    }

    void addParams(const QList<RoutineParam> &rows) const
    {
        // The model's append() is reachable from script only.
        for (const RoutineParam &row : rows) {
            const QJsonObject entry{{QStringLiteral("name"), row.name},
                                    {QStringLiteral("type"), row.type},
                                    {QStringLiteral("length"), row.length},
                                    {QStringLiteral("mode"), row.mode}};
            // Each row is serialised as a JSON object literal and evaluated as
            // paramsModel.append(...) in the model's own QML context. QJsonDocument's escaping
            // keeps quotes in a name inside the string literal.
            const QString json = QString::fromUtf8(QJsonDocument(entry).toJson());
            QQmlExpression(qmlContext(params()), params(),
                           QStringLiteral("paramsModel.append(") + json + u')')
                .evaluate();
        }
    }

    QString buildSql() const
    {
        QVariant sql;
        // If the window has no buildSql method, the call fails, sql stays invalid and an empty
        // string is returned.
        QMetaObject::invokeMethod(m_wizard, "buildSql", Q_RETURN_ARG(QVariant, sql));
        return sql.toString();
    }

private:
    QQuickWindow *m_wizard;
};
