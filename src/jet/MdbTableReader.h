#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace kest {

// One table of a Jet database file (.mdb), as read by MdbTableReader.
struct MdbTable
{
    // What a column holds. Text: Text and Memo; Integer: Yes/No, Byte, Integer, Long Integer;
    // Double: Single and Double; DateTime: Date/Time (a time alone lies on 1899-12-30);
    // Decimal: Currency and Decimal, as their text; Other: binary values, never read (NULL).
    enum class Type { Text, Integer, Double, DateTime, Decimal, Other };
    struct Column
    {
        QString name;
        Type type = Type::Other;
    };

    QString name;
    QList<Column> columns;
    // Per row one value per column: NULL is a null QVariant, apart from the empty text;
    // Text and Decimal a QString, Integer a qint64, Double a double, DateTime a QDateTime.
    QList<QVariantList> rows;
    // Texts longer than the reader takes (a megabyte) were cut: how many.
    int cutTexts = 0;
    // How many rows the table's own definition counts.
    qint64 storedRows = 0;

    // The column of that name, letter case ignored; -1 when there is none.
    int columnIndex(const QString &column) const;
};

// Reads tables of a Jet database file through kest-mdb-dump, a small program of kest's own run
// as a child process: whatever a damaged or hostile file makes libmdb do ends that process,
// never the desk. The child gets a time-out and its output a size limit, and what it writes is
// checked line by line before anything of it is believed.
class MdbTableReader
{
    Q_DECLARE_TR_FUNCTIONS(MdbTableReader)
public:
    enum class Failure {
        None,
        FileMissing, // no such file (or not a file)
        NotReadable, // not a Jet database, or damaged: the reader failed, crashed or wrote nonsense
        TableMissing, // the file has no table of that name
        RowsMissing, // fewer (or more) rows were read than the table stores: it is damaged
        TimedOut, // the reader took longer than allowed
        TooLarge, // the tables hold more than the limit allows
        ReaderMissing, // kest-mdb-dump could not be started
    };
    struct Limits
    {
        int timeoutMs = 60000;
        qint64 maxBytes = qint64(512) << 20; // of the reader's output
        int maxRows = -1; // per table; -1: every row
    };
    struct Result
    {
        Failure failure = Failure::None;
        QString table; // with TableMissing and RowsMissing: the table concerned
        QList<MdbTable> tables;
        bool ok() const { return failure == Failure::None; }
    };

    // `readerProgram`: the path of kest-mdb-dump.
    explicit MdbTableReader(QString readerProgram = besideProgram());

    // kest-mdb-dump in the folder of the running program, where it is installed with it.
    static QString besideProgram();
    QString readerProgram() const { return m_program; }

    // Takes each row as soon as it is read and checked: the table it belongs to (its columns,
    // no rows yet) and its values, which the taker may move away.
    using RowTaker = std::function<void(const MdbTable &table, QVariantList &row)>;

    // The named tables of `file`, in the order asked for. With a `taker`, every row goes to it
    // as the reader writes it and the result's tables hold none; the read can still fail after
    // rows were taken (a table cut short is found at its end).
    Result read(const QString &file, const QStringList &tables, const Limits &limits,
                const RowTaker &taker = {}) const;
    Result read(const QString &file, const QStringList &tables) const
    {
        return read(file, tables, Limits{});
    }

    // What the reader's output says about the named tables (the output of a reader that ended
    // normally; anything it does not expect makes the file NotReadable). A table must give
    // every row it stores, or `maxRows` of them when it stores more (-1: every row).
    static Result parse(const QByteArray &output, const QStringList &tables, int maxRows = -1);

private:
    QString m_program;
};

} // namespace kest
