#pragma once

#include <QByteArray>
#include <QString>

// A local file that the server may read through a LOAD DATA LOCAL INFILE statement: the name the
// statement gives it, as the server asks for it, and where the file is.
struct LocalFile
{
    QByteArray requestedName; // empty: no request matches it
    QString path;
};
