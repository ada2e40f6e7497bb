#include "jet/MdbTableReader.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace kest {

namespace {

const QString kReaderName = QStringLiteral(KEST_MDB_DUMP_NAME);
// A row count the reader never reaches: with it the file is never its first argument, so no
// file name can be taken for an option.
constexpr int kAllRows = 2147483647;
constexpr double kLargestExactInteger = 9007199254740992.0; // 2^53

bool typeFromName(const QString &name, MdbTable::Type &type)
{
    using T = MdbTable::Type;
    static const struct
    {
        const char *name;
        T type;
    } kTypes[] = {{"text", T::Text},         {"integer", T::Integer}, {"double", T::Double},
                  {"datetime", T::DateTime}, {"decimal", T::Decimal}, {"other", T::Other}};
    for (const auto &known : kTypes) {
        if (name == QLatin1String(known.name)) {
            type = known.type;
            return true;
        }
    }
    return false;
}

// The wall-clock date and time as stored ("yyyy-MM-dd HH:mm:ss", digits where the form has
// them); UTC so that no clock change moves it. False for any other text.
bool readDateTime(QByteArrayView text, QVariant &value)
{
    int parts[6] = {};
    static constexpr int kFrom[6] = {0, 5, 8, 11, 14, 17};
    static constexpr int kLength[6] = {4, 2, 2, 2, 2, 2};
    if (text.size() != 19 || text.at(4) != '-' || text.at(7) != '-' || text.at(10) != ' '
        || text.at(13) != ':' || text.at(16) != ':')
        return false;
    for (int part = 0; part < 6; ++part) {
        for (int i = kFrom[part]; i < kFrom[part] + kLength[part]; ++i) {
            const char digit = text.at(i);
            if (digit < '0' || digit > '9')
                return false;
            parts[part] = parts[part] * 10 + (digit - '0');
        }
    }
    const QDate date(parts[0], parts[1], parts[2]);
    if (!date.isValid() || !QTime::isValid(parts[3], parts[4], parts[5]))
        return false;
    value = QDateTime(date, QTime(parts[3], parts[4], parts[5]), Qt::UTC);
    return true;
}

// One value of a row as its column's type has it; false when it is not such a value.
bool readValue(const QJsonValue &json, MdbTable::Type type, QVariant &value)
{
    if (json.isNull()) {
        value = QVariant();
        return true;
    }
    switch (type) {
    case MdbTable::Type::Text:
    case MdbTable::Type::Decimal:
        if (!json.isString())
            return false;
        value = json.toString();
        return true;
    case MdbTable::Type::Integer: {
        if (!json.isDouble())
            return false;
        const double number = json.toDouble();
        if (!std::isfinite(number) || std::trunc(number) != number
            || std::fabs(number) > kLargestExactInteger)
            return false;
        value = qint64(number);
        return true;
    }
    case MdbTable::Type::Double:
        if (!json.isDouble() || !std::isfinite(json.toDouble()))
            return false;
        value = json.toDouble();
        return true;
    case MdbTable::Type::DateTime:
        // Any character outside Latin-1 becomes '?', which no position of the form takes.
        return json.isString() && readDateTime(json.toString().toLatin1(), value);
    case MdbTable::Type::Other:
        break;
    }
    return false; // an Other column only ever holds NULL
}

// A number as JSON writes it (-?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?) at `p`, read
// correctly rounded; `p` is moved past it. False when there is none.
bool readJsonNumber(const char *&p, const char *end, double &number)
{
    const char *start = p;
    const auto digits = [&] {
        const char *first = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        return p > first;
    };
    if (p < end && *p == '-')
        ++p;
    if (p < end && *p == '0')
        ++p;
    else if (!digits())
        return false;
    if (p < end && *p == '.') {
        ++p;
        if (!digits())
            return false;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (!digits())
            return false;
    }
    const auto [at, error] = std::from_chars(start, p, number);
    return error == std::errc() && at == p;
}

// One value of a row line at `p` as its column's type has it, read without a JSON document;
// `p` is moved past it. False for anything that is not plainly such a value (an escape in a
// text among them): the line then goes through the JSON parser, which has the last word.
bool readPlainValue(const char *&p, const char *end, MdbTable::Type type, QVariant &value)
{
    if (p == end)
        return false;
    if (*p == 'n') {
        if (end - p < 4 || std::memcmp(p, "null", 4) != 0)
            return false;
        p += 4;
        value = QVariant();
        return true;
    }
    if (*p == '"') {
        const char *start = ++p;
        bool ascii = true;
        for (; p < end && *p != '"'; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '\\' || c < 0x20)
                return false;
            ascii = ascii && c < 0x80;
        }
        if (p == end)
            return false;
        const QByteArrayView bytes(start, p - start);
        ++p;
        switch (type) {
        case MdbTable::Type::Text:
        case MdbTable::Type::Decimal:
            if (ascii) {
                value = QString::fromLatin1(bytes);
                return true;
            } else {
                // A text starting with a byte order mark is left to the JSON parser.
                if (bytes.startsWith("\xEF\xBB\xBF"))
                    return false;
                QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
                QString text = decoder(bytes);
                if (decoder.hasError())
                    return false;
                value = std::move(text);
                return true;
            }
        case MdbTable::Type::DateTime:
            return readDateTime(bytes, value);
        case MdbTable::Type::Integer:
        case MdbTable::Type::Double:
        case MdbTable::Type::Other:
            break;
        }
        return false;
    }
    double number = 0;
    if (!readJsonNumber(p, end, number))
        return false;
    switch (type) {
    case MdbTable::Type::Integer:
        if (std::trunc(number) != number || std::fabs(number) > kLargestExactInteger)
            return false;
        value = qint64(number);
        return true;
    case MdbTable::Type::Double:
        value = number;
        return true;
    case MdbTable::Type::Text:
    case MdbTable::Type::Decimal:
    case MdbTable::Type::DateTime:
    case MdbTable::Type::Other:
        break;
    }
    return false;
}

MdbTableReader::Result notReadable()
{
    MdbTableReader::Result result;
    result.failure = MdbTableReader::Failure::NotReadable;
    return result;
}

} // namespace

int MdbTable::columnIndex(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).name.compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

MdbTableReader::MdbTableReader(QString readerProgram)
    : m_program(std::move(readerProgram))
{
}

QString MdbTableReader::besideProgram()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + kReaderName;
}

namespace {

// The reader's output, line by line as it comes: each row is handed on once checked, or kept
// in the result's table when no one takes it.
class OutputParser
{
public:
    OutputParser(const QStringList &tables, int maxRows, const MdbTableReader::RowTaker &taker)
        : m_tables(tables)
        , m_maxRows(maxRows)
        , m_taker(taker)
    {
    }

    // False once the output is not what the reader writes, or a table is missing or short:
    // then result() tells which.
    bool line(QByteArrayView text)
    {
        if (m_result.failure != MdbTableReader::Failure::None)
            return false;
        if (m_inTable && plainRow(text))
            return true;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text.toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return notReadable();
        const QJsonObject object = document.object();
        if (!m_inTable)
            return header(object);
        if (object.contains(QLatin1String("end")))
            return end(object);
        return row(object);
    }

    // The result once the output has ended.
    MdbTableReader::Result finish()
    {
        if (m_result.failure == MdbTableReader::Failure::None
            && (m_inTable || m_result.tables.size() != m_tables.size()))
            notReadable();
        return m_result;
    }

private:
    bool notReadable()
    {
        m_result = {};
        m_result.failure = MdbTableReader::Failure::NotReadable;
        return false;
    }

    bool header(const QJsonObject &object)
    {
        if (m_result.tables.size() >= m_tables.size())
            return notReadable();
        const QString &name = m_tables.at(m_result.tables.size());
        if (object.contains(QLatin1String("error"))) {
            if (object.value(QLatin1String("error")).toString() == QLatin1String("table")
                && object.value(QLatin1String("table")).toString() == name) {
                m_result = {};
                m_result.failure = MdbTableReader::Failure::TableMissing;
                m_result.table = name;
                return false;
            }
            return notReadable();
        }
        if (object.value(QLatin1String("table")).toString() != name
            || !object.value(QLatin1String("columns")).isArray())
            return notReadable();
        m_table = MdbTable();
        m_table.name = name;
        m_rows = 0;
        const QJsonValue stored = object.value(QLatin1String("stored"));
        if (!stored.isDouble() || stored.toDouble() < 0 || stored.toDouble() > kLargestExactInteger
            || std::trunc(stored.toDouble()) != stored.toDouble())
            return notReadable();
        m_table.storedRows = qint64(stored.toDouble());
        const QJsonArray columns = object.value(QLatin1String("columns")).toArray();
        if (columns.isEmpty())
            return notReadable();
        for (const QJsonValue &value : columns) {
            const QJsonObject column = value.toObject();
            MdbTable::Column read;
            read.name = column.value(QLatin1String("name")).toString();
            if (read.name.isEmpty()
                || !typeFromName(column.value(QLatin1String("type")).toString(), read.type))
                return notReadable();
            m_table.columns << read;
        }
        m_inTable = true;
        return true;
    }

    bool row(const QJsonObject &object)
    {
        const QJsonValue row = object.value(QLatin1String("row"));
        if (!row.isArray())
            return notReadable();
        const QJsonArray values = row.toArray();
        if (values.size() != m_table.columns.size())
            return notReadable();
        QVariantList read;
        read.reserve(values.size());
        for (qsizetype i = 0; i < values.size(); ++i) {
            QVariant value;
            if (!readValue(values.at(i), m_table.columns.at(i).type, value))
                return notReadable();
            read << value;
        }
        if (object.value(QLatin1String("cut")).isArray())
            m_table.cutTexts += int(object.value(QLatin1String("cut")).toArray().size());
        take(read);
        return true;
    }

    // A row line as the reader writes it for a row without escapes or cut texts, taken without
    // building a JSON document (most of the reading's time otherwise). False, with nothing
    // taken, for a line of any other shape.
    bool plainRow(QByteArrayView text)
    {
        static constexpr QByteArrayView kStart("{\"row\":[");
        if (!text.startsWith(kStart))
            return false;
        const char *p = text.data() + kStart.size();
        const char *end = text.data() + text.size();
        QVariantList read;
        read.reserve(m_table.columns.size());
        for (qsizetype i = 0; i < m_table.columns.size(); ++i) {
            if (i > 0 && (p == end || *p++ != ','))
                return false;
            QVariant value;
            if (!readPlainValue(p, end, m_table.columns.at(i).type, value))
                return false;
            read.append(std::move(value));
        }
        if (end - p != 2 || p[0] != ']' || p[1] != '}')
            return false;
        take(read);
        return true;
    }

    void take(QVariantList &read)
    {
        ++m_rows;
        if (m_taker)
            m_taker(m_table, read);
        else
            m_table.rows << read;
    }

    bool end(const QJsonObject &object)
    {
        if (object.value(QLatin1String("end")).toString() != m_table.name
            || object.value(QLatin1String("rows")).toDouble(-1) != double(m_rows))
            return notReadable();
        // Rows of a damaged page are passed over by the reader: only the table's own count
        // tells that some are missing.
        const qint64 expected =
            m_maxRows < 0 ? m_table.storedRows : std::min<qint64>(m_table.storedRows, m_maxRows);
        if (m_rows != expected) {
            m_result = {};
            m_result.failure = MdbTableReader::Failure::RowsMissing;
            m_result.table = m_table.name;
            return false;
        }
        m_result.tables << m_table;
        m_inTable = false;
        return true;
    }

    const QStringList &m_tables;
    const int m_maxRows;
    const MdbTableReader::RowTaker m_taker;
    MdbTableReader::Result m_result;
    MdbTable m_table;
    qint64 m_rows = 0;
    bool m_inTable = false;
};

} // namespace

MdbTableReader::Result MdbTableReader::parse(const QByteArray &output, const QStringList &tables,
                                             int maxRows)
{
    OutputParser parser(tables, maxRows, {});
    QByteArrayView rest(output);
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        if (!parser.line(end < 0 ? rest : rest.first(end)))
            break;
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    }
    return parser.finish();
}

MdbTableReader::Result MdbTableReader::read(const QString &file, const QStringList &tables,
                                            const Limits &limits, const RowTaker &taker) const
{
    Result result;
    const QFileInfo info(file);
    if (!info.exists() || !info.isFile()) {
        result.failure = Failure::FileMissing;
        return result;
    }
    QProcess reader;
    reader.setProgram(m_program);
    reader.setArguments(QStringList{QStringLiteral("--rows"),
                                    QString::number(limits.maxRows < 0 ? kAllRows : limits.maxRows),
                                    info.absoluteFilePath()}
                        + tables);
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice()); // libmdb's own warnings
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(limits.timeoutMs)) {
        result.failure = Failure::ReaderMissing;
        return result;
    }
    const auto stop = [&](Failure failure) {
        reader.kill();
        reader.waitForFinished(-1);
        result = {};
        result.failure = failure;
        return result;
    };
    // Each whole line is read as it comes, while the reader writes the next: the output is
    // never held whole.
    OutputParser parser(tables, limits.maxRows, taker);
    QDeadlineTimer deadline(limits.timeoutMs);
    QByteArray pending;
    qint64 total = 0;
    bool understood = true;
    const auto take = [&] {
        const QByteArray chunk = reader.readAllStandardOutput();
        total += chunk.size();
        if (!understood)
            return; // nothing more of it is believed
        pending += chunk;
        QByteArrayView rest(pending);
        for (qsizetype end = rest.indexOf('\n'); understood && end >= 0; end = rest.indexOf('\n')) {
            understood = parser.line(rest.first(end));
            rest = rest.sliced(end + 1);
        }
        pending.remove(0, pending.size() - rest.size());
    };
    for (;;) {
        take();
        if (total > limits.maxBytes)
            return stop(Failure::TooLarge);
        if (reader.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired())
            return stop(Failure::TimedOut);
        reader.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    take();
    if (total > limits.maxBytes)
        return stop(Failure::TooLarge);
    if (reader.exitStatus() != QProcess::NormalExit)
        return notReadable(); // it crashed, or ran out of the memory or time it allows itself
    if (understood && !pending.isEmpty())
        parser.line(pending); // a last line without its line end
    result = parser.finish();
    if (result.ok() && reader.exitCode() != 0)
        return notReadable();
    return result;
}

} // namespace kest
