#include "BenchSupport.h"

#include "DatabaseBridge.h"
#include "SqlTextHelpers.h"

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

bool connectBridge(DatabaseBridge &bridge, const QStringList &args)
{
    ConnectionInfo info;
    info.host = u"127.0.0.1"_s;
    info.port = args.value(0).toInt();
    info.username = args.value(1);
    info.password = args.value(2);
    if (bridge.connectSync(info))
        return true;
    std::fprintf(stderr, "connect failed: %s\n", qPrintable(bridge.lastError()));
    return false;
}

bool run(DatabaseBridge &bridge, const QString &sql)
{
    if (bridge.executeScriptSync(sql, false))
        return true;
    std::fprintf(stderr, "%s\nfailed: %s\n", qPrintable(sql.left(200)),
                 qPrintable(bridge.lastError()));
    return false;
}

QString quoted(const QString &name)
{
    return u'`' + sqlEscapeIdentifier(name) + u'`';
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}
