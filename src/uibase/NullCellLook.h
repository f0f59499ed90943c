#pragma once

#include <QColor>
#include <QString>

// How every result grid of the program shows SQL NULL, so that it never looks like an empty
// string: a marker text in a grey that reads on both themes.
namespace NullCellLook {

// "(null)": what a NULL cell shows, and the placeholder of a cell editor over NULL.
QString text();
QColor foreground();

} // namespace NullCellLook
