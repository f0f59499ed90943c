/*
 * Runs the wizard's two background converter calls on one ConverterProcess. Its single finished
 * connection routes each run by m_call, which is reset to None before dispatch; cancel() sets None
 * too, so a run it stopped is dropped. The listing walks the interpreters with m_candidate and
 * keeps the most telling failure text. It answers with the interpreter that listed the sheets, and
 * fetchHeaders expects that interpreter back.
 */
#include "ExcelSourceInspector.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds; the finish limit matches the "(15s)" of the header timeout message.
constexpr int kInspectStartLimitMs = 3000;
constexpr int kInspectFinishLimitMs = 15000;

} // namespace

ExcelSourceInspector::ExcelSourceInspector(ExcelConverter converter, QObject *parent)
    : QObject(parent)
    , m_converter(std::move(converter))
    , m_process(new ConverterProcess(this))
{
    connect(m_process, &ConverterProcess::finished, this, [this](const ConverterRun &run) {
        // Cleared before handling, so a handler that starts the next candidate sets m_call anew
        // without it being undone afterwards.
        const Call call = std::exchange(m_call, Call::None);
        if (call == Call::Listing)
            onListingRun(run);
        else if (call == Call::Headers)
            onHeaderRun(run);
    });
}

void ExcelSourceInspector::listSheets(const QString &path)
{
    m_path = path;
    // Clears all state of an earlier listing before the first candidate.
    m_candidate = 0;
    m_lastTried.clear();
    m_lastOutput.clear();
    m_scriptAnswered = false;
    m_interpreter.clear();
    tryNextInterpreter();
}

void ExcelSourceInspector::cancel()
{
    m_call = Call::None;
    m_process->cancel();
}

void ExcelSourceInspector::tryNextInterpreter()
{
    // All candidates tried; the message depends on whether any of them said anything.
    if (m_candidate >= m_converter.interpreters.size()) {
        QString text = u"Could not fetch sheet list.\n\n"_s;
        if (m_lastOutput.isEmpty()) {
            text += u"Error: Python failed to start or returned no data.\n"_s +
                    u"Last tried command: "_s + m_lastTried + u'\n' +
                    u"Make sure 'pandas' and 'openpyxl' are installed in the Python "
                    "environment."_s;
        } else {
            text += u"Status: EXECUTION FAILED\n"_s + u"Python Script: "_s +
                    m_converter.scriptPath + u'\n' + u"Output: "_s + m_lastOutput;
        }
        // Sheets and interpreter stay empty; only the error text is set.
        emit sheetsListed({{}, {}, text});
        return;
    }
    // The post-increment moves the next attempt on to the following candidate.
    m_interpreter = m_converter.interpreters.at(m_candidate++);
    m_lastTried = m_interpreter;
    m_call = Call::Listing;
    m_process->start(m_interpreter, {m_converter.scriptPath, u"--list-sheets"_s, m_path},
                     kInspectStartLimitMs, kInspectFinishLimitMs);
}

void ExcelSourceInspector::onListingRun(const ConverterRun &run)
{
    // A run that did not start or did not finish moves on to the next candidate and keeps the
    // earlier failure text.
    if (run.status != ConverterRun::Status::Finished) {
        tryNextInterpreter();
        return;
    }
    // extractJsonPayload drops text printed around the JSON.
    const QJsonDocument answer = QJsonDocument::fromJson(extractJsonPayload(run.output));
    if (answer.isArray()) {
        QList<QString> sheets;
        for (const QJsonValue &sheet : answer.array()) {
            if (sheet.isString())
                sheets.append(sheet.toString());
        }
        // An array with no string names counts as a failure: the diagnostics are kept and the next
        // candidate is tried.
        if (!sheets.isEmpty()) {
            emit sheetsListed({sheets, m_interpreter, {}});
            return;
        }
        m_lastOutput = run.diagnostics();
    } else if (answer.isObject() && answer.object().contains("error"_L1)) {
        m_lastOutput = answer.object().value("error"_L1).toVariant().toString();
        m_scriptAnswered = true;
    } else if (!m_scriptAnswered && !run.diagnostics().isEmpty()) {
        // An interpreter that cannot run the script (no openpyxl, too old) says so on its
        // error channel; what the script said of the file under another one matters more.
        m_lastOutput = run.diagnostics();
    }
    tryNextInterpreter();
}

void ExcelSourceInspector::fetchHeaders(const QString &interpreter, const QString &path,
                                        const QString &sheet)
{
    // Fails at once without starting a process.
    if (interpreter.isEmpty()) {
        emit headersFetched(
            {{},
             u"Error"_s,
             u"Python was not detected in the previous step. Please go back and try again."_s});
        return;
    }
    m_interpreter = interpreter;
    m_call = Call::Headers;
    m_process->start(interpreter,
                     {m_converter.scriptPath, u"--headers"_s, path, excelSheetArgument(sheet)},
                     kInspectStartLimitMs, kInspectFinishLimitMs);
}

void ExcelSourceInspector::onHeaderRun(const ConverterRun &run)
{
    if (run.status == ConverterRun::Status::NotStarted) {
        emit headersFetched({{}, u"Error"_s, u"Could not start Python: "_s + m_interpreter});
        return;
    }
    if (run.status == ConverterRun::Status::TimedOut) {
        emit headersFetched({{}, u"Import Error"_s, u"Header extraction timed out (15s)."_s});
        return;
    }
    // Unlike the listing, the header output is parsed as it stands, so any text around the array
    // makes the call fail.
    const QJsonDocument answer = QJsonDocument::fromJson(run.output);
    if (!run.succeeded() || !answer.isArray()) {
        emit headersFetched(
            {{}, u"Import Error"_s, u"Failed to fetch headers: "_s + run.diagnostics()});
        return;
    }
    QList<QString> names;
    for (const QJsonValue &name : answer.array())
        names.append(name.isString() ? name.toString() : QString());
    emit headersFetched({names, {}, {}});
}
