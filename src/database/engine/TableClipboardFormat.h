#pragma once

#include <QtGlobal>

// The table clipboard document: one JSON object in UTF-8 that carries tables, structure and
// rows, from a copy to a paste, on the clipboard itself or, when large, in a file that the
// clipboard text names ("VADREL_FILE:" followed by the path). Shown indented here; a copy writes
// it without blanks between the tokens, and a reader takes any layout, so documents copied by
// earlier versions, which indented them, paste as before.
//
//     {
//         "tables": [
//             {
//                 "columns": ["id", "name"],
//                 "create_sql": "CREATE TABLE `t` (...)",
//                 "data": [[1, "x"], [2, null]],
//                 "source_db": "shop",
//                 "table_name": "t",
//                 "total_rows": 2
//             }
//         ],
//         "type": "vadrel_tables",
//         "version": 1
//     }
//
// Cells: SQL NULL is null. Integers within 64 bits signed and FLOAT and DOUBLE values are JSON
// numbers as the server wrote them; binary values (binary strings and BLOBs, BIT, GEOMETRY) are
// an object {"base64": "..."} so that every byte survives; everything else is a JSON string
// holding the server's text (DECIMAL, BIGINT UNSIGNED beyond the signed range, dates and times,
// text), so no digit is lost. "columns" names the columns the rows hold, in their order:
// generated columns are left out, since the server computes them. A document without
// "columns" holds rows in the column order of "create_sql".
//
// A reader also accepts one table object alone at the top level with "type" "vadrel_table".
namespace TableClipboardFormat {

inline constexpr char documentType[] = "vadrel_tables";
inline constexpr char singleTableType[] = "vadrel_table";
inline constexpr char filePrefix[] = "VADREL_FILE:";
inline constexpr char binaryKey[] = "base64";
// From this many bytes on the document goes through a file instead of the clipboard.
inline constexpr qint64 inlineLimit = 52428800;

} // namespace TableClipboardFormat
