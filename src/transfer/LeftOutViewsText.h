#pragma once

#include "DumpWriter.h"

#include <QList>
#include <QString>

// The file that left out the views: a backup, restored by the Backup window, or a dump, which
// the user runs where the user chooses.
enum class LeftOutOf { Backup, Dump };

// What a backup or a dump written without the views the server reports broken says instead of
// success: which views, in the server's words, one to a line, and what running the file does
// with them.
QString leftOutViewsText(LeftOutOf file, const QList<DumpWriter::BrokenView> &views);
