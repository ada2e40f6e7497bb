#include "jet/MdbTableReader.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cmath>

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
    case MdbTable::Type::DateTime: {
        // The wall-clock date and time as stored; UTC so that no clock change moves it.
        const QString text = json.toString();
        if (!json.isString() || text.size() != 19 || text.at(10) != QLatin1Char(' '))
            return false;
        const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
        if (!date.isValid() || !time.isValid())
            return false;
        value = QDateTime(date, time, Qt::UTC);
        return true;
    }
    case MdbTable::Type::Other:
        break;
    }
    return false; // an Other column only ever holds NULL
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

MdbTableReader::Result MdbTableReader::read(const QString &file, const QStringList &tables,
                                            const Limits &limits) const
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
        result.failure = failure;
        return result;
    };
    QDeadlineTimer deadline(limits.timeoutMs);
    QByteArray output;
    for (;;) {
        output += reader.readAllStandardOutput();
        if (output.size() > limits.maxBytes)
            return stop(Failure::TooLarge);
        if (reader.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired())
            return stop(Failure::TimedOut);
        reader.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    output += reader.readAllStandardOutput();
    if (output.size() > limits.maxBytes)
        return stop(Failure::TooLarge);
    if (reader.exitStatus() != QProcess::NormalExit)
        return notReadable(); // it crashed, or ran out of the memory or time it allows itself
    result = parse(output, tables, limits.maxRows);
    if (result.ok() && reader.exitCode() != 0)
        return notReadable();
    return result;
}

MdbTableReader::Result MdbTableReader::parse(const QByteArray &output, const QStringList &tables,
                                             int maxRows)
{
    Result result;
    QList<QByteArray> lines = output.split('\n');
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    qsizetype at = 0;
    const auto nextObject = [&](QJsonObject &object) {
        if (at >= lines.size())
            return false;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(lines.at(at++), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return false;
        object = document.object();
        return true;
    };

    for (const QString &name : tables) {
        QJsonObject object;
        if (!nextObject(object))
            return notReadable();
        if (object.contains(QLatin1String("error"))) {
            if (object.value(QLatin1String("error")).toString() == QLatin1String("table")
                && object.value(QLatin1String("table")).toString() == name) {
                result.failure = Failure::TableMissing;
                result.table = name;
                return result;
            }
            return notReadable();
        }
        if (object.value(QLatin1String("table")).toString() != name
            || !object.value(QLatin1String("columns")).isArray())
            return notReadable();
        MdbTable table;
        table.name = name;
        const QJsonValue stored = object.value(QLatin1String("stored"));
        if (!stored.isDouble() || stored.toDouble() < 0 || stored.toDouble() > kLargestExactInteger
            || std::trunc(stored.toDouble()) != stored.toDouble())
            return notReadable();
        table.storedRows = qint64(stored.toDouble());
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
            table.columns << read;
        }
        for (;;) {
            if (!nextObject(object))
                return notReadable();
            if (object.contains(QLatin1String("end"))) {
                if (object.value(QLatin1String("end")).toString() != name
                    || object.value(QLatin1String("rows")).toDouble(-1)
                        != double(table.rows.size()))
                    return notReadable();
                break;
            }
            const QJsonValue row = object.value(QLatin1String("row"));
            if (!row.isArray())
                return notReadable();
            const QJsonArray values = row.toArray();
            if (values.size() != table.columns.size())
                return notReadable();
            QVariantList read;
            read.reserve(values.size());
            for (qsizetype i = 0; i < values.size(); ++i) {
                QVariant value;
                if (!readValue(values.at(i), table.columns.at(i).type, value))
                    return notReadable();
                read << value;
            }
            if (object.value(QLatin1String("cut")).isArray())
                table.cutTexts += int(object.value(QLatin1String("cut")).toArray().size());
            table.rows << read;
        }
        // Rows of a damaged page are passed over by the reader: only the table's own count
        // tells that some are missing.
        const qint64 expected =
            maxRows < 0 ? table.storedRows : std::min<qint64>(table.storedRows, maxRows);
        if (table.rows.size() != expected) {
            result.failure = Failure::RowsMissing;
            result.table = name;
            result.tables.clear();
            return result;
        }
        result.tables << table;
    }
    if (at != lines.size())
        return notReadable();
    return result;
}

} // namespace kest
