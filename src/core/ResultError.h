#pragma once

#include <QString>

// What every result value that carries its own error shares: the reason its call failed, empty
// when it succeeded. A result type derives from it and adds what the call gives back, marked
// [[nodiscard]] itself (the attribute is not inherited), so that no caller can drop the error:
//
//     struct [[nodiscard]] ListResult : ResultError
//     {
//         QList<QString> values;
//     };
struct ResultError
{
    QString error;

    bool ok() const { return error.isEmpty(); }
};
