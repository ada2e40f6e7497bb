// kest-mdb-dump: writes the rows of tables of a Jet database file (.mdb) on standard output,
// one JSON value per line, for MdbTableReader. It runs as a child of the desk so that a damaged
// or hostile file can at worst end this small program, never the desk: every value libmdb
// returns is checked before it is used, and the program limits its own memory and time.
//
//   kest-mdb-dump [--rows N] FILE TABLE...
//
// Lines written, in this order for each table asked for:
//   {"table":"KEST","stored":2,"columns":[{"name":"name","type":"text"},...]}
//   {"row":["Meera",null,12,3.5,"2026-03-02 09:15:00",...]}      (one per row, up to N)
//   {"end":"KEST","rows":2}
// "stored" is the number of rows the table's own definition counts; a damaged file may hold
// fewer readable rows than that, which the reader then tells apart from a complete table.
// or, when the file cannot be read, {"error":"open"} or {"error":"table","table":"KEST"}, and
// the exit status 1. Column types: "text" (Text and Memo), "integer" (Yes/No, Byte, Integer,
// Long Integer), "double" (Single, Double), "datetime" (text "yyyy-MM-dd HH:mm:ss"; a time alone
// lies on 1899-12-30), "decimal" (Currency and Decimal, as text) and "other" (binary, OLE,
// replication ids: always null). NULL is null; an empty text is "". A text longer than
// kTextLimit bytes is cut there and its row carries "cut":[column indexes].
// glib comes first: mdbtools.h includes it inside its extern "C", where C++ templates cannot be.
#include <glib.h>
#include <iconv.h>
#include <mdbtools.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kTextLimit = size_t(1) << 20; // bytes of one text value
constexpr rlim_t kMemoryLimit = rlim_t(1) << 30; // address space of this program
constexpr rlim_t kCpuSeconds = 60;

enum class Kind { Text, Integer, Double, DateTime, Decimal, Other };

Kind kindOf(int type)
{
    switch (type) {
    case MDB_TEXT:
    case MDB_MEMO:
        return Kind::Text;
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return Kind::Integer;
    case MDB_FLOAT:
    case MDB_DOUBLE:
        return Kind::Double;
    case MDB_DATETIME:
        return Kind::DateTime;
    case MDB_MONEY:
    case MDB_NUMERIC:
        return Kind::Decimal;
    default:
        return Kind::Other;
    }
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Text:
        return "text";
    case Kind::Integer:
        return "integer";
    case Kind::Double:
        return "double";
    case Kind::DateTime:
        return "datetime";
    case Kind::Decimal:
        return "decimal";
    case Kind::Other:
        break;
    }
    return "other";
}

// The bytes of a value as a JSON string: quotes, backslashes and control characters escaped,
// bytes that are not UTF-8 replaced by U+FFFD, so the reader always gets valid JSON.
void appendJsonString(std::string &out, const char *text, size_t size)
{
    out += '"';
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < size) {
        const unsigned char c = bytes[i];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
            continue;
        }
        if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
            ++i;
            continue;
        }
        if (c < 0x80) {
            out += char(c);
            ++i;
            continue;
        }
        // A well-formed UTF-8 sequence is copied whole; anything else is one U+FFFD per byte.
        size_t length = 0;
        uint32_t lowest = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            lowest = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            lowest = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            lowest = 0x10000;
        }
        bool valid = length > 0 && i + length <= size;
        uint32_t code = length ? (c & (0x7F >> length)) : 0;
        for (size_t k = 1; valid && k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        valid = valid && code >= lowest && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (valid) {
            out.append(text + i, length);
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
}

void appendJsonString(std::string &out, const char *text)
{
    appendJsonString(out, text, std::strlen(text));
}

// Days since 1 March of year 0 to a civil date (proleptic Gregorian).
void civilFromDays(int64_t days, int64_t &year, int &month, int &day)
{
    days += 719468; // from 1970-01-01 to 0000-03-01
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

// A Jet date: days since 1899-12-30, the fraction the time of day (for days before it, the
// fraction still counts forward from midnight). False for a value no date has.
bool formatJetDate(double value, char *out, size_t size)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return false;
    const double whole = std::trunc(value);
    int64_t days = int64_t(whole);
    int64_t seconds = std::llround(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += value < 0 ? -1 : 1;
    }
    constexpr int64_t kDaysFrom1970To1899_12_30 = -25569;
    int64_t year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days + kDaysFrom1970To1899_12_30, year, month, day);
    if (year < 1 || year > 9999)
        return false;
    std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d", int(year), month, day,
                  int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return true;
}

struct Table
{
    MdbTableDef *def = nullptr;
    ~Table()
    {
        if (def)
            mdb_free_tabledef(def);
    }
};

// Writes one value of the row in the page buffer; false when the field lies outside the page.
bool appendValue(std::string &out, MdbHandle *mdb, const MdbColumn *column, const MdbField &field,
                 bool &cut)
{
    const Kind kind = kindOf(column->col_type);
    if (column->col_type == MDB_BOOL) {
        // A Yes/No value is kept in the null mask: "null" there means No.
        out += field.is_null ? "0" : "1";
        return true;
    }
    if (field.is_null || kind == Kind::Other) {
        out += "null";
        return true;
    }
    const long pageSize = long(mdb->fmt ? mdb->fmt->pg_size : MDB_PGSIZE);
    const long start = field.start;
    const long size = field.siz;
    if (start < 0 || size < 0 || start > pageSize || size > pageSize - start
        || pageSize > long(MDB_PGSIZE))
        return false;
    const auto need = [&](long bytes) { return size >= bytes; };
    char number[64];
    switch (kind) {
    case Kind::Integer: {
        long value = 0;
        if (column->col_type == MDB_BYTE && need(1))
            value = mdb_get_byte(mdb->pg_buf, int(start));
        else if (column->col_type == MDB_INT && need(2))
            value = short(mdb_get_int16(mdb->pg_buf, int(start)));
        else if (column->col_type == MDB_LONGINT && need(4))
            value = int32_t(mdb_get_int32(mdb->pg_buf, int(start)));
        else
            return false;
        std::snprintf(number, sizeof number, "%ld", value);
        out += number;
        return true;
    }
    case Kind::Double: {
        double value = 0;
        if (column->col_type == MDB_FLOAT && need(4))
            value = mdb_get_single(mdb->pg_buf, int(start));
        else if (column->col_type == MDB_DOUBLE && need(8))
            value = mdb_get_double(mdb->pg_buf, int(start));
        else
            return false;
        if (!std::isfinite(value)) {
            out += "null";
            return true;
        }
        std::snprintf(number, sizeof number, "%.17g", value);
        out += number;
        return true;
    }
    case Kind::DateTime: {
        if (!need(8))
            return false;
        char text[40];
        if (!formatJetDate(mdb_get_double(mdb->pg_buf, int(start)), text, sizeof text)) {
            out += "null";
            return true;
        }
        appendJsonString(out, text);
        return true;
    }
    case Kind::Decimal: {
        if (!need(column->col_type == MDB_MONEY ? 8 : 17))
            return false;
        char *text = column->col_type == MDB_MONEY
            ? mdb_money_to_string(mdb, int(start))
            : mdb_numeric_to_string(mdb, int(start), column->col_scale, column->col_prec);
        if (!text) {
            out += "null";
            return true;
        }
        appendJsonString(out, text);
        g_free(text);
        return true;
    }
    case Kind::Text: {
        if (column->col_type == MDB_MEMO && size > 0 && size < MDB_MEMO_OVERHEAD)
            return false;
        char *text = mdb_col_to_string(mdb, mdb->pg_buf, int(start), column->col_type, int(size));
        if (!text)
            return false;
        // The text is cut at the bind size, always ending in a terminating zero.
        const size_t length = strnlen(text, kTextLimit);
        cut = length + 8 >= kTextLimit;
        appendJsonString(out, text, length);
        g_free(text);
        return true;
    }
    case Kind::Other:
        break;
    }
    out += "null";
    return true;
}

// Where the lines go: what was standard output when the program started. libmdb prints some
// of its complaints on standard output, which from then on is standard error, so nothing but
// these lines ever reaches the reader.
FILE *g_lines = nullptr;

void writeLine(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), g_lines);
    std::fputc('\n', g_lines);
}

int fail(const std::string &line)
{
    writeLine(line);
    std::fflush(g_lines);
    return 1;
}

bool dumpTable(MdbHandle *mdb, const char *name, long rowLimit)
{
    Table table;
    std::vector<char> tableName(name, name + std::strlen(name) + 1);
    table.def = mdb_read_table_by_name(mdb, tableName.data(), MDB_TABLE);
    std::string line;
    if (!table.def || !mdb_read_columns(table.def) || !table.def->columns
        || table.def->num_cols == 0 || table.def->num_cols > MDB_MAX_COLS
        || table.def->columns->len != table.def->num_cols) {
        line = "{\"error\":\"table\",\"table\":";
        appendJsonString(line, name);
        line += '}';
        writeLine(line);
        return false;
    }
    const unsigned columns = table.def->num_cols;
    line = "{\"table\":";
    appendJsonString(line, name);
    line += ",\"stored\":" + std::to_string(table.def->num_rows);
    line += ",\"columns\":[";
    for (unsigned i = 0; i < columns; ++i) {
        const auto *column = static_cast<MdbColumn *>(g_ptr_array_index(table.def->columns, i));
        if (!column) {
            writeLine("{\"error\":\"table\"}");
            return false;
        }
        if (i)
            line += ',';
        line += "{\"name\":";
        appendJsonString(line, column->name, strnlen(column->name, sizeof column->name));
        line += ",\"type\":\"";
        line += kindName(kindOf(column->col_type));
        line += "\"}";
    }
    line += "]}";
    writeLine(line);

    std::vector<MdbField> fields(columns);
    long rows = 0;
    mdb_rewind_table(table.def);
    while (rows < rowLimit && mdb_fetch_row(table.def)) {
        // mdb_fetch_row has read the row into the page buffer; cracking it once more tells
        // NULL from the empty text, which bound columns cannot.
        if (table.def->cur_row == 0)
            continue;
        int rowStart = 0;
        size_t rowSize = 0;
        if (mdb_find_row(mdb, int(table.def->cur_row - 1), &rowStart, &rowSize) != 0
            || rowSize == 0)
            continue;
        rowStart &= 0x1fff;
        const int cracked = mdb_crack_row(table.def, rowStart, rowSize, fields.data());
        if (cracked < 0 || unsigned(cracked) < columns)
            continue;
        line = "{\"row\":[";
        std::string cutColumns;
        bool whole = true;
        for (unsigned i = 0; i < columns && whole; ++i) {
            const MdbField &field = fields[i];
            if (field.colnum < 0 || unsigned(field.colnum) >= columns) {
                whole = false;
                break;
            }
            const auto *column = static_cast<MdbColumn *>(
                g_ptr_array_index(table.def->columns, unsigned(field.colnum)));
            if (i)
                line += ',';
            bool cut = false;
            whole =
                column && unsigned(field.colnum) == i && appendValue(line, mdb, column, field, cut);
            if (cut)
                cutColumns += (cutColumns.empty() ? "" : ",") + std::to_string(i);
        }
        if (!whole)
            continue; // a row whose fields lie outside its page is left out
        line += ']';
        if (!cutColumns.empty())
            line += ",\"cut\":[" + cutColumns + ']';
        line += '}';
        writeLine(line);
        ++rows;
    }
    line = "{\"end\":";
    appendJsonString(line, name);
    line += ",\"rows\":" + std::to_string(rows) + '}';
    writeLine(line);
    return true;
}

void limitResources()
{
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers reserve far more address space than they use: no limit under them.
    const rlimit memory{kMemoryLimit, kMemoryLimit};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit cpu{kCpuSeconds, kCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
}

} // namespace

int main(int argc, char **argv)
{
    limitResources();
    const int linesFd = dup(STDOUT_FILENO);
    if (linesFd < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || !(g_lines = fdopen(linesFd, "w")))
        return 2;
    long rowLimit = -1;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--rows") == 0) {
        char *end = nullptr;
        errno = 0;
        rowLimit = std::strtol(argv[2], &end, 10);
        if (errno || !end || *end || rowLimit < 0) {
            std::fprintf(stderr, "kest-mdb-dump: --rows takes a whole number\n");
            return 2;
        }
        first = 3;
    }
    if (rowLimit < 0)
        rowLimit = __LONG_MAX__;
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: kest-mdb-dump [--rows N] FILE TABLE...\n");
        return 2;
    }
    // Texts come out as UTF-8 whatever the environment says.
    setenv("MDB_ICONV", "UTF-8", 1);
    MdbHandle *mdb = mdb_open(argv[first], MDB_NOFLAGS);
    if (!mdb)
        return fail("{\"error\":\"open\"}");
    mdb_set_bind_size(mdb, kTextLimit);
    if (!mdb->fmt || !mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        return fail("{\"error\":\"open\"}");
    }
    bool ok = true;
    for (int i = first + 1; i < argc && ok; ++i)
        ok = dumpTable(mdb, argv[i], rowLimit);
    mdb_close(mdb);
    return std::fclose(g_lines) == 0 && ok ? 0 : 1;
}
