#pragma once

// The floor of each figure: the same SQL on the same file through the plain sqlite3 C API,
// doing no more than the figure needs.
#include <QString>
#include <QVariantList>

struct sqlite3;

namespace bench {

class FloorDatabase
{
public:
    explicit FloorDatabase(const QString &path);
    ~FloorDatabase();
    FloorDatabase(const FloorDatabase &) = delete;
    FloorDatabase &operator=(const FloorDatabase &) = delete;

    bool ok() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }

    // Runs a statement and reads every cell of up to `maxRows` rows (all when negative), as a
    // grid needs them: numbers as numbers, texts as their bytes. Returns the rows read.
    qint64 readRows(const QString &sql, const QVariantList &values, qint64 maxRows = -1,
                    qint64 *textBytes = nullptr) const;
    // Runs a search statement and writes its rows as CSV (headings first) to `path`, dates day
    // first, fields quoted as the program quotes them; the file replaces an earlier one once it
    // is complete and synced. Returns the bytes written, -1 on failure.
    qint64 writeCsv(const QString &sql, const QVariantList &values, const QStringList &headings,
                    int dateColumn, const QString &path) const;
    // Issues one gate pass the way the program's statements do: the next number and the insert,
    // in one transaction.
    bool issuePass(const QVariantList &visit) const;
    bool exec(const char *sql) const;

private:
    sqlite3 *m_db = nullptr;
};

} // namespace bench
