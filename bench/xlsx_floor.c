/* The floor for the XLSX export: the rows of one table read unbuffered with the MariaDB client
 * library and written with libxlsxwriter in constant-memory mode, the same cells as the export
 * writes them (titles; numbers as numbers, dates and date-times as dates with the export's
 * formats, binary values as hex text, other values as text; NULL and '' as no cell), and no
 * more work than that.
 *   xlsx_floor <port> <user> <password> <database> <table> <file>
 */
#include <mysql.h>
#include <xlsxwriter.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Integer, floating-point and decimal columns are written as numbers; YEAR is counted among them. */
static int is_number(enum enum_field_types type)
{
    switch (type) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return 1;
    default:
        return 0;
    }
}

/* TIME is not included, so time values fall through to the hex or text branches. */
static int is_date(enum enum_field_types type)
{
    return type == MYSQL_TYPE_DATE || type == MYSQL_TYPE_NEWDATE ||
           type == MYSQL_TYPE_DATETIME || type == MYSQL_TYPE_TIMESTAMP;
}

/* There is no validation: each character is treated as a decimal digit. For example, "0042" with
   count 4 gives 0, 0, 4 and then 42. */
static int digits(const char *text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

int main(int argc, char **argv)
{
    /* Exit code 2 means wrong usage; 1 means a connection, query or export failure. */
    if (argc != 7) {
        fprintf(stderr, "usage: xlsx_floor <port> <user> <password> <database> <table> <file>\n");
        return 2;
    }
    MYSQL *mysql = mysql_init(NULL);
    /* Requesting utf8mb4 makes the server send text as UTF-8, the encoding libxlsxwriter's string
       writers take. */
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    /* The connection always goes over TCP to the loopback address; the port comes from the first
       argument. */
    if (!mysql_real_connect(mysql, "127.0.0.1", argv[2], argv[3], argv[4],
                            (unsigned int)atoi(argv[1]), NULL, 0)) {
        fprintf(stderr, "connect failed: %s\n", mysql_error(mysql));
        return 1;
    }
    char query[512];
    /* Both names are backquoted, and the whole statement must fit in the 512-byte buffer. */
    snprintf(query, sizeof query, "SELECT * FROM `%s`.`%s`", argv[4], argv[5]);
    if (mysql_query(mysql, query) != 0) {
        fprintf(stderr, "query failed: %s\n", mysql_error(mysql));
        return 1;
    }
    /* mysql_use_result streams rows one at a time instead of storing them all. No other statement
       may run on this connection until every row has been fetched. */
    MYSQL_RES *result = mysql_use_result(mysql);
    const unsigned int columns = mysql_num_fields(result);
    const MYSQL_FIELD *fields = mysql_fetch_fields(result);

    lxw_workbook_options options = {0};
    /* In constant-memory mode a row is flushed to disk once a later row is started, so rows must
       be written in ascending order, as this loop does. */
    options.constant_memory = LXW_TRUE;
    lxw_workbook *workbook = workbook_new_opt(argv[6], &options);
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, argv[5]);
    lxw_format *date_time = workbook_add_format(workbook);
    format_set_num_format(date_time, "dd/mm/yyyy hh:mm:ss AM/PM");
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "dd/mm/yyyy");

    /* Row 0 holds the column names, and data starts at row 1. */
    for (unsigned int i = 0; i < columns; ++i)
        worksheet_write_string(sheet, 0, (lxw_col_t)i, fields[i].name, NULL);
    /* One hex buffer is reused for every binary cell; it grows only when a longer value arrives. */
    char *hex = NULL;
    size_t hex_room = 0;
    lxw_row_t row_number = 1;
    MYSQL_ROW row;
    while ((row = mysql_fetch_row(result))) {
        const unsigned long *lengths = mysql_fetch_lengths(result);
        for (unsigned int i = 0; i < columns; ++i) {
            const char *cell = row[i];
            /* NULL and empty values leave the cell unwritten. */
            if (!cell || lengths[i] == 0)
                continue;
            if (is_number(fields[i].type)) {
                worksheet_write_number(sheet, row_number, (lxw_col_t)i, strtod(cell, NULL), NULL);
            } else if (is_date(fields[i].type) && lengths[i] >= 10) {
                lxw_datetime when = {digits(cell, 4), digits(cell + 5, 2), digits(cell + 8, 2),
                                     0, 0, 0};
                /* With 19 or more characters, the time is read at offsets 11, 14 and 17. Anything
                   after offset 19, such as fractional seconds, is dropped. */
                if (lengths[i] >= 19) {
                    when.hour = digits(cell + 11, 2);
                    when.min = digits(cell + 14, 2);
                    when.sec = digits(cell + 17, 2);
                }
                worksheet_write_datetime(sheet, row_number, (lxw_col_t)i, &when,
                                         lengths[i] >= 19 ? date_time : date);
            } else if (fields[i].charsetnr == 63) {
                /* Each byte takes two hex characters plus a terminator, so a 3-byte value needs 7
                   bytes of room. */
                if (hex_room < 2 * lengths[i] + 1) {
                    hex_room = 2 * lengths[i] + 1;
                    hex = realloc(hex, hex_room);
                }
                static const char digits16[] = "0123456789ABCDEF";
                for (unsigned long b = 0; b < lengths[i]; ++b) {
                    /* The high nibble comes first, so byte 0xA5 becomes "A5". */
                    hex[2 * b] = digits16[(unsigned char)cell[b] >> 4];
                    hex[2 * b + 1] = digits16[(unsigned char)cell[b] & 0x0F];
                }
                hex[2 * lengths[i]] = '\0';
                worksheet_write_string(sheet, row_number, (lxw_col_t)i, hex, NULL);
            } else {
                worksheet_write_string(sheet, row_number, (lxw_col_t)i, cell, NULL);
            }
        }
        ++row_number;
    }
    free(hex);
    /* mysql_fetch_row returns NULL both at the end of the rows and on an error. The error number
       must therefore be read here, before the connection is closed. */
    const int failed = mysql_errno(mysql) != 0;
    mysql_free_result(result);
    mysql_close(mysql);
    /* workbook_close writes the file, and it runs even when fetching failed. */
    const lxw_error closed = workbook_close(workbook);
    if (failed || closed != LXW_NO_ERROR) {
        fprintf(stderr, "export failed: %s\n", lxw_strerror(closed));
        return 1;
    }
    /* The title row is not counted. */
    printf("rows %u\n", (unsigned int)(row_number - 1));
    return 0;
}
