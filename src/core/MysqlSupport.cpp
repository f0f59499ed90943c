#include "MysqlSupport.h"

#include "SqlTextHelpers.h"

#include <QFile>

#include <errmsg.h>
#include <mysqld_error.h>
#include <poll.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace MysqlSupport {

namespace {

std::atomic<unsigned int> connectTimeout{10};

// How often a waiting connect looks at its cancel flag.
constexpr int kCancelCheckMs = 20;

// Waits until the socket is ready for what the library asked for (`status`), its timeout has
// passed or a cancel came; the status to hand back to the library, 0 on a cancel.
int waitForConnectStep(MYSQL *handle, int status, const std::atomic<bool> &cancelRequested)
{
    using Clock = std::chrono::steady_clock;
    const bool timed = status & MYSQL_WAIT_TIMEOUT;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(mysql_get_timeout_value_ms(handle));
    pollfd socket{};
    socket.fd = static_cast<int>(mysql_get_socket(handle));
    socket.events =
        short((status & MYSQL_WAIT_READ ? POLLIN : 0) | (status & MYSQL_WAIT_WRITE ? POLLOUT : 0) |
              (status & MYSQL_WAIT_EXCEPT ? POLLPRI : 0));
    for (;;) {
        if (cancelRequested.load(std::memory_order_acquire))
            return 0;
        int slice = kCancelCheckMs;
        if (timed) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return MYSQL_WAIT_TIMEOUT;
            slice = int(std::min<long long>(slice, left.count()));
        }
        socket.revents = 0;
        const int ready = ::poll(&socket, 1, slice);
        if (ready < 0 && errno != EINTR)
            return MYSQL_WAIT_TIMEOUT; // the library then reports the failed connect
        if (ready > 0) {
            return (socket.revents & (POLLIN | POLLHUP | POLLERR) ? MYSQL_WAIT_READ : 0) |
                   (socket.revents & (POLLOUT | POLLHUP | POLLERR) ? MYSQL_WAIT_WRITE : 0) |
                   (socket.revents & POLLPRI ? MYSQL_WAIT_EXCEPT : 0);
        }
    }
}

} // namespace

void initLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { mysql_library_init(0, nullptr, nullptr); });
}

void setClientOptions(MYSQL *handle)
{
    const my_bool off = 0;
    const unsigned int timeout = connectTimeout.load();
    mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &off);
    mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &off);
    mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(handle, MYSQL_OPT_RECONNECT, &off);
    mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_options(handle, MYSQL_INIT_COMMAND, "SET NAMES 'utf8mb4' COLLATE 'utf8mb4_unicode_ci'");
}

unsigned int connectTimeoutSeconds()
{
    return connectTimeout.load();
}

void setConnectTimeoutSeconds(unsigned int seconds)
{
    connectTimeout.store(seconds);
}

QString clientError(MYSQL *handle)
{
    return QString::fromUtf8(mysql_error(handle));
}

bool isConnectionLostError(unsigned int error)
{
    return error == CR_SERVER_GONE_ERROR || error == CR_SERVER_LOST ||
           error == ER_CONNECTION_KILLED;
}

// The server reports a change of the current database with the statement's OK packet.
std::optional<QString> reportedSessionSchema(MYSQL *handle)
{
    const char *data = nullptr;
    size_t length = 0;
    if (mysql_session_track_get_first(handle, SESSION_TRACK_SCHEMA, &data, &length) != 0)
        return std::nullopt;
    return QString::fromUtf8(data, static_cast<qsizetype>(length));
}

bool serverClosedConnection(MYSQL *handle)
{
    pollfd socket{};
    socket.fd = static_cast<int>(mysql_get_socket(handle));
    socket.events = POLLIN;
    // Readable: the end of the connection, or the error the server sent before it.
    return ::poll(&socket, 1, 0) > 0;
}

bool sessionInTransaction(MYSQL *handle)
{
    unsigned int status = 0;
    if (mariadb_get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0)
        return true; // unknown: taken for the case that leaves the session's work alone
    return (status & SERVER_STATUS_IN_TRANS) != 0 || (status & SERVER_STATUS_AUTOCOMMIT) == 0;
}

SessionState sessionState(MYSQL *handle)
{
    unsigned int status = 0;
    SessionState state;
    if (mariadb_get_infov(handle, MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) {
        // Unknown: nothing is taken for committed.
        state.inTransaction = true;
        state.autocommit = false;
        return state;
    }
    state.inTransaction = (status & SERVER_STATUS_IN_TRANS) != 0;
    state.autocommit = (status & SERVER_STATUS_AUTOCOMMIT) != 0;
    state.quoting.backslashEscapes = (status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
    state.quoting.doubleQuotedNames = (status & SERVER_STATUS_ANSI_QUOTES) != 0;
    // The library follows the session's character_set_client as the server reports its changes.
    state.quoting.charset = SqlQuoting::charsetNamed(mysql_character_set_name(handle));
    return state;
}

namespace {

// A length-encoded integer of the protocol at `pos`, moving `pos` past it; false past the end.
bool skipLengthEncoded(const unsigned char *packet, unsigned long length, unsigned long &pos)
{
    if (pos >= length)
        return false;
    const unsigned char first = packet[pos];
    pos += first < 0xfb ? 1 : first == 0xfc ? 3 : first == 0xfd ? 4 : first == 0xfe ? 9 : 1;
    return pos <= length;
}

} // namespace

int nextResult(MYSQL *handle, StatementUnits &units)
{
    const int status = mysql_next_result(handle);
    if (status != 0 || !mysql_more_results(handle))
        units.textAnswered();
    return status;
}

bool askInTransaction(MYSQL *handle, bool multiStatements, bool &inTransaction)
{
    if (mysql_set_server_option(handle, multiStatements ? MYSQL_OPTION_MULTI_STATEMENTS_ON
                                                        : MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0)
        return false;
    // An EOF packet (0xfe, warnings, status) or, where the server ends with an OK packet
    // instead, 0xfe or 0x00, the affected rows, the insert id, then the status.
    const unsigned char *packet = handle->net.read_pos;
    const unsigned long length = handle->packet_length;
    unsigned long pos = 1;
    // Unread, it is taken for the case that leaves the session's work alone.
    inTransaction = true;
    if (length == 5 && packet[0] == 0xfe)
        pos = 3;
    else if (!skipLengthEncoded(packet, length, pos) || !skipLengthEncoded(packet, length, pos))
        return true;
    if (pos + 2 > length)
        return true;
    const unsigned int status = packet[pos] | (packet[pos + 1] << 8);
    inTransaction = (status & SERVER_STATUS_IN_TRANS) != 0;
    return true;
}

namespace {

// One read of a local file, from the library's request to its end: no file is open when the
// request was refused.
struct LocalFileRead
{
    LocalFileGrant *grant;
    QFile file;
};

// The reason of a refusal of the request for `requested`, or of a file that cannot be opened;
// empty when the server may read it, opened in `file`.
QString openRequestedFile(const LocalFileGrant &grant, const char *requested, QFile &file)
{
    if (!grant.granting)
        return QStringLiteral("The server asked for the local file %1: a local file is read "
                              "only by a LOAD DATA LOCAL INFILE statement of a script that "
                              "Execute SQL File or a restore runs.")
            .arg(QString::fromUtf8(requested));
    const auto granted =
        std::find_if(grant.files.cbegin(), grant.files.cend(), [requested](const LocalFile &f) {
            return !f.requestedName.isEmpty() && requested == f.requestedName;
        });
    if (granted == grant.files.cend())
        return QStringLiteral("The server asked for the local file %1: only the file that the "
                              "statement names in a plain string is read.")
            .arg(QString::fromUtf8(requested));
    file.setFileName(granted->path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read the local file %1: %2")
            .arg(granted->path, file.errorString());
    return QString();
}

int openLocalFile(void **read, const char *requested, void *grantData)
{
    auto *grant = static_cast<LocalFileGrant *>(grantData);
    auto *state = new LocalFileRead{grant, QFile()};
    *read = state;
    // After a refusal the text has failed: it reads no further file.
    if (grant->refusal.isEmpty())
        grant->refusal = openRequestedFile(*grant, requested, state->file);
    return 0;
}

// The end of a file that is not read (any further), for the server: an empty packet.
int readLocalFile(void *read, char *buffer, unsigned int size)
{
    auto *state = static_cast<LocalFileRead *>(read);
    if (!state->file.isOpen() || !state->grant->refusal.isEmpty())
        return 0;
    if (state->grant->stop && state->grant->stop->load()) {
        state->grant->refusal = QStringLiteral("Cancelled");
        return 0;
    }
    const qint64 got = state->file.read(buffer, size);
    if (got >= 0)
        return static_cast<int>(got);
    state->grant->refusal = QStringLiteral("Cannot read the local file %1: %2")
                                .arg(state->file.fileName(), state->file.errorString());
    return 0;
}

void closeLocalFile(void *read)
{
    delete static_cast<LocalFileRead *>(read);
}

// Asked by the library only after a failure of the calls above, which never fail.
int localFileError(void *read, char *message, unsigned int size)
{
    const QByteArray text = static_cast<LocalFileRead *>(read)->grant->refusal.toUtf8();
    if (size > 0)
        qstrncpy(message, text.constData(), size);
    return CR_UNKNOWN_ERROR;
}

} // namespace

void answerLocalFileRequests(MYSQL *handle, LocalFileGrant *grant)
{
    // By itself the library takes the server's request only in a text that starts with "LOAD";
    // the handler decides instead, for a LOAD after other statements or in an executable
    // comment too.
    const unsigned int acceptAnywhere = 1;
    mysql_options(handle, MYSQL_OPT_LOCAL_INFILE, &acceptAnywhere);
    mysql_set_local_infile_handler(handle, openLocalFile, readLocalFile, closeLocalFile,
                                   localFileError, grant);
}

ConnectStatus connectCancellable(MYSQL *handle, const char *host, const char *user,
                                 const char *password, const char *schema, unsigned int port,
                                 unsigned long flags, const std::atomic<bool> &cancelRequested)
{
    if (cancelRequested.load(std::memory_order_acquire))
        return ConnectStatus::Cancelled;
    // Only the connect runs this way: afterwards the handle's blocking calls work as usual.
    mysql_options(handle, MYSQL_OPT_NONBLOCK, nullptr);
    MYSQL *connected = nullptr;
    int status = mysql_real_connect_start(&connected, handle, host, user, password, schema, port,
                                          nullptr, flags);
    while (status != 0) {
        status = waitForConnectStep(handle, status, cancelRequested);
        if (status == 0)
            return ConnectStatus::Cancelled;
        status = mysql_real_connect_cont(&connected, handle, status);
    }
    return connected ? ConnectStatus::Connected : ConnectStatus::Failed;
}

bool mysqlFieldIsBinary(const MYSQL_FIELD &field)
{
    switch (field.type) {
    case MYSQL_TYPE_JSON:
        return false;
    case MYSQL_TYPE_BIT:
    case MYSQL_TYPE_GEOMETRY:
        return true;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
        return field.charsetnr == 63;
    default:
        return false;
    }
}

QVariant mysqlFieldToVariant(const char *data, unsigned long length, const MYSQL_FIELD &field)
{
    if (!data)
        return QVariant();
    if (mysqlFieldIsBinary(field))
        return QByteArray(data, static_cast<qsizetype>(length));
    const QString text = QString::fromUtf8(data, static_cast<qsizetype>(length));
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_YEAR:
        return text.toInt();
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return text.toLongLong();
    case MYSQL_TYPE_LONGLONG:
        // BIGINT UNSIGNED goes beyond qlonglong; carry it unsigned so it keeps its value.
        if (field.flags & UNSIGNED_FLAG)
            return text.toULongLong();
        return text.toLongLong();
    case MYSQL_TYPE_FLOAT:
        return text.toFloat();
    case MYSQL_TYPE_DOUBLE:
        return text.toDouble();
    default:
        return text;
    }
}

BridgeStream::RawFieldKind rawFieldKind(const MYSQL_FIELD &field)
{
    using Kind = BridgeStream::RawFieldKind;
    if (mysqlFieldIsBinary(field))
        return Kind::Binary;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_YEAR:
        return Kind::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
        return Kind::Decimal;
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_NEWDATE:
        return Kind::DateTime;
    default:
        return Kind::Other;
    }
}

QString mysqlFieldDataType(const MYSQL_FIELD &field)
{
    const bool binary = field.charsetnr == 63;
    switch (field.type) {
    case MYSQL_TYPE_TINY:
        return QStringLiteral("tinyint");
    case MYSQL_TYPE_SHORT:
        return QStringLiteral("smallint");
    case MYSQL_TYPE_INT24:
        return QStringLiteral("mediumint");
    case MYSQL_TYPE_LONG:
        return QStringLiteral("int");
    case MYSQL_TYPE_LONGLONG:
        return QStringLiteral("bigint");
    case MYSQL_TYPE_YEAR:
        return QStringLiteral("year");
    case MYSQL_TYPE_BIT:
        return QStringLiteral("bit");
    case MYSQL_TYPE_FLOAT:
        return QStringLiteral("float");
    case MYSQL_TYPE_DOUBLE:
        return QStringLiteral("double");
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QStringLiteral("decimal");
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return QStringLiteral("date");
    case MYSQL_TYPE_DATETIME:
        return QStringLiteral("datetime");
    case MYSQL_TYPE_TIMESTAMP:
        return QStringLiteral("timestamp");
    case MYSQL_TYPE_TIME:
        return QStringLiteral("time");
    case MYSQL_TYPE_GEOMETRY:
        return QStringLiteral("geometry");
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return binary ? QStringLiteral("blob") : QStringLiteral("text");
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
        return binary ? QStringLiteral("varbinary") : QStringLiteral("varchar");
    case MYSQL_TYPE_STRING:
        // ENUM and SET columns arrive as strings that carry a flag.
        if (field.flags & ENUM_FLAG)
            return QStringLiteral("enum");
        if (field.flags & SET_FLAG)
            return QStringLiteral("set");
        return binary ? QStringLiteral("binary") : QStringLiteral("char");
    default:
        return QStringLiteral("text");
    }
}

QString mysqlFieldColumnType(const MYSQL_FIELD &field)
{
    const QString type = mysqlFieldDataType(field);
    if (field.type != MYSQL_TYPE_YEAR)
        return type;
    return type + (field.length == 2 ? QStringLiteral("(2)") : QStringLiteral("(4)"));
}

QList<QString> fieldNames(MYSQL_RES *res)
{
    const unsigned int columnCount = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    QList<QString> names;
    names.reserve(columnCount);
    for (unsigned int i = 0; i < columnCount; ++i)
        names.append(QString::fromUtf8(fields[i].name, fields[i].name_length));
    return names;
}

bool dropResult(MYSQL *handle, QString &error)
{
    MYSQL_RES *res = mysql_use_result(handle);
    if (!res) {
        if (mysql_field_count(handle) == 0)
            return true;
        error = clientError(handle);
        return false;
    }
    while (mysql_fetch_row(res)) {
    }
    // A null row also ends rows that could not be read (the statement failed as they were made,
    // was killed, or the connection was lost): only the error number tells.
    const bool readFailed = mysql_errno(handle) != 0;
    if (readFailed)
        error = clientError(handle);
    mysql_free_result(res);
    return !readFailed;
}

void readResultSet(MYSQL_RES *res, QueryResult &result)
{
    const unsigned int columnCount = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    result.columns = fieldNames(res);
    result.columnTypes.reserve(columnCount);
    for (unsigned int i = 0; i < columnCount; ++i)
        result.columnTypes.append(mysqlFieldColumnType(fields[i]));
    result.rows.reserve(static_cast<qsizetype>(mysql_num_rows(res)));
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        QList<QVariant> values;
        values.reserve(columnCount);
        for (unsigned int i = 0; i < columnCount; ++i)
            values.append(mysqlFieldToVariant(row[i], lengths[i], fields[i]));
        result.rows.append(std::move(values));
    }
}

UpdateText bindParameters(MYSQL *handle, const QString &sql, const QList<QVariant> &params)
{
    UpdateText bound;
    QByteArray &text = bound.text;
    if (params.isEmpty()) {
        text = sql.toUtf8();
        return bound;
    }
    // Only a `?` token is a parameter: names and strings next to them may hold a `?` too.
    const QList<qsizetype> positions = sqlParameterPositions(sql);
    if (positions.size() != params.size()) {
        bound.error = QStringLiteral("Parameter count mismatch: Expected %1, got %2")
                          .arg(positions.size())
                          .arg(params.size());
        return bound;
    }
    qsizetype copied = 0;
    for (qsizetype i = 0; i < params.size(); ++i) {
        text += QStringView(sql).sliced(copied, positions[i] - copied).toUtf8();
        copied = positions[i] + 1;
        const QVariant &param = params[i];
        if (param.isNull()) {
            text += "NULL";
            continue;
        }
        if (param.typeId() == QMetaType::QByteArray) {
            // Bytes as they are: read as text they would be decoded and lose what is not UTF-8.
            appendSqlHexLiteral(text, *static_cast<const QByteArray *>(param.constData()));
            continue;
        }
        if (param.typeId() == QMetaType::Bool) {
            text += param.toBool() ? '1' : '0';
            continue;
        }
        const QByteArray raw = param.toString().toUtf8();
        QByteArray escaped(raw.size() * 2 + 1, Qt::Uninitialized);
        // The library escapes for the session's mode: with NO_BACKSLASH_ESCAPES it only
        // doubles quotes.
        const unsigned long length = mysql_real_escape_string(
            handle, escaped.data(), raw.constData(), static_cast<unsigned long>(raw.size()));
        if (length == static_cast<unsigned long>(-1)) {
            bound.error = QStringLiteral("Query failed: %1").arg(clientError(handle));
            return bound;
        }
        escaped.truncate(static_cast<qsizetype>(length));
        text += '\'' + escaped + '\'';
    }
    text += QStringView(sql).sliced(copied).toUtf8();
    return bound;
}

} // namespace MysqlSupport
