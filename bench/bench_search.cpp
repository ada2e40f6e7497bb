// Times the search of past visits on a SQLite file of 50,000 visits: each search case, the
// grid model taking the rows, a walk over every cell as a view or export would make, and the
// CSV export. Prints the numbers; it checks nothing.
//   kest_bench [visits]
#include "data/Database.h"
#include "data/Sql.h"
#include "data/Transaction.h"
#include "data/Values.h"
#include "search/CsvExport.h"
#include "search/VisitGridModel.h"
#include "search/VisitSearch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <functional>

using namespace kest;

namespace {

// Twenty names in each list. fill() takes the first name from visitor % 20 and the last name from
// visitor / 20, so the 400 visitors cover every first-and-last pair exactly once.
const QStringList kFirstNames = {
    QStringLiteral("Rahul"),  QStringLiteral("Priya"),  QStringLiteral("Anil"),
    QStringLiteral("Sunita"), QStringLiteral("Vikram"), QStringLiteral("Meena"),
    QStringLiteral("Arjun"),  QStringLiteral("Kavita"), QStringLiteral("Suresh"),
    QStringLiteral("Neha"),   QStringLiteral("Rohan"),  QStringLiteral("Pooja"),
    QStringLiteral("Amit"),   QStringLiteral("Divya"),  QStringLiteral("Karan"),
    QStringLiteral("Asha"),   QStringLiteral("Manoj"),  QStringLiteral("Ritu"),
    QStringLiteral("Sanjay"), QStringLiteral("Lata")};
const QStringList kLastNames = {
    QStringLiteral("Sharma"), QStringLiteral("Verma"),  QStringLiteral("Nair"),
    QStringLiteral("Rao"),    QStringLiteral("Mehta"),  QStringLiteral("Iyer"),
    QStringLiteral("Kapoor"), QStringLiteral("Das"),    QStringLiteral("Pinto"),
    QStringLiteral("Joshi"),  QStringLiteral("Gupta"),  QStringLiteral("Reddy"),
    QStringLiteral("Bose"),   QStringLiteral("Shah"),   QStringLiteral("Menon"),
    QStringLiteral("Khan"),   QStringLiteral("Singh"),  QStringLiteral("Patel"),
    QStringLiteral("Dutta"),  QStringLiteral("Kulkarni")};
// Employees E000 to E099, spread over departments D0 to D9 by e % 10.
constexpr int kEmployees = 100;
constexpr int kDepartments = 10;
// Every visit falls within the 365 days that start here; see kFirstDay.addDays(v % 365) below.
const QDate kFirstDay(2025, 1, 1);

// One stream on stdout shared by every function in this file. Field width and number format stay
// set on it between calls, which is why line() sets them back to 0 before each literal.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Fills the database: 400 visitors (first x last name, a telephone each), 100 employees in
// 10 departments, visits spread over the 365 days of 2025. With `oneFirstName` every visitor
// is called Rahul, so a search by first name brings back every visit of the year.
bool fill(QSqlDatabase db, int visits, bool oneFirstName)
{
    // Every insert runs in one transaction, and an early return false skips the commit.
    Transaction tx(db);
    if (!tx.begin())
        return false;
    QSqlQuery query(db);
    for (int d = 0; d < kDepartments; ++d) {
        if (!execBound(query, QStringLiteral("insert into dept_mast values (?, ?)"),
                       {QStringLiteral("D%1").arg(d), QStringLiteral("Department %1").arg(d)}))
            return false;
    }
    for (int e = 0; e < kEmployees; ++e) {
        if (!execBound(query,
                       QStringLiteral("insert into empmast (emp_id, first_name, middle_name, "
                                      "last_name, dept_code) values (?, ?, ?, ?, ?)"),
                       {QStringLiteral("E%1").arg(e, 3, 10, QLatin1Char('0')),
                        kFirstNames.at(e % kFirstNames.size()), QStringLiteral("K"),
                        kLastNames.at(e / 5 % kLastNames.size()),
                        QStringLiteral("D%1").arg(e % kDepartments)}))
            return false;
    }
    const QString insert = QStringLiteral(
        "insert into visitor_information (gatepass_num, first_name, middle_name, last_name, "
        "vist_company, contact_no, address, emp_id, purpose, meeting_date, timein, timeout) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Prepared once; each visit rebinds every position and executes the same statement again.
    if (!query.prepare(insert))
        return false;
    for (int v = 0; v < visits; ++v) {
        // 7919 shares no factor with 400, so any 400 consecutive visits reach every visitor once,
        // in a scattered order: v = 1 gives visitor 319 and v = 2 gives 238.
        const int visitor = (v * 7919) % 400;
        // Time in starts at 08:00 and moves one minute per visit through a 600-minute cycle, from
        // 08:00 to 17:59. v = 601 gives 08:01.
        const QTime in = QTime(8, 0).addSecs((v % 600) * 60);
        // The values follow the column list of `insert` above, which puts contact_no before
        // address. This order differs from the one bench::FloorDatabase uses.
        const QVariantList values = {
            v + 1,
            oneFirstName ? QStringLiteral("Rahul") : kFirstNames.at(visitor % 20),
            QStringLiteral("S"),
            kLastNames.at(visitor / 20),
            QStringLiteral("Company %1, Pune").arg(visitor % 37),
            qint64(9000000000LL + visitor),
            QStringLiteral("%1 Park Street, near the old railway station").arg(visitor),
            QStringLiteral("E%1").arg((v * 31) % kEmployees, 3, 10, QLatin1Char('0')),
            QStringLiteral("Official "),
            sqlDate(kFirstDay.addDays(v % 365)),
            sqlTime(in),
            v % 10 == 0 ? QVariant(QMetaType(QMetaType::QString)) : sqlTime(in.addSecs(3600))};
        // Bound by position, in the order of the statement's placeholders.
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values.at(i));
        if (!query.exec())
            return false;
    }
    return tx.commit();
}

// Runs `work` three times and returns the best time in milliseconds.
double bestOf(const std::function<void()> &work)
{
    // The first run always replaces this 0, so best is the smallest of the three times.
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        // nsecsElapsed gives fractional milliseconds, which elapsed() would round down to whole
        // ones.
        const double ms = timer.nsecsElapsed() / 1e6;
        if (run == 0 || ms < best)
            best = ms;
    }
    return best;
}

void line(const QString &what, int rows, double ms)
{
    // Prints the label left-aligned in 44 columns, the row count right-aligned in 9, and the time
    // in 10 columns with one decimal. The width goes back to 0 before " rows" and " ms" so that
    // those words are not padded.
    out() << qSetFieldWidth(44) << Qt::left << what << qSetFieldWidth(9) << Qt::right << rows
          << qSetFieldWidth(0) << " rows " << qSetFieldWidth(10) << Qt::fixed
          << qSetRealNumberPrecision(1) << ms << qSetFieldWidth(0) << " ms" << Qt::endl;
}

int runOn(const QString &path, int visits, bool oneFirstName)
{
    // The bool is turned into the connection name "bench_0" or "bench_1", so the two runs in one
    // process never share a connection name.
    const Database::Opened opened =
        Database::open(DatabaseLocation::parse(path), QStringLiteral("bench_%1").arg(oneFirstName));
    if (!opened.ok()) {
        out() << "cannot open " << path << ": " << opened.error << Qt::endl;
        return 1;
    }
    QElapsedTimer filling;
    filling.start();
    if (!fill(opened.db, visits, oneFirstName)) {
        out() << "cannot fill " << path << Qt::endl;
        return 1;
    }
    out() << Qt::endl
          << (oneFirstName ? "Every visitor named Rahul" : "Mixed visitors") << ": " << visits
          << " visits stored in " << filling.elapsed() << " ms" << Qt::endl;

    // A single search object is reused for every case and every repeat.
    const VisitSearch search(opened.db);
    const QDate from = kFirstDay;
    const QDate to = kFirstDay.addDays(364);
    // Each case's criteria give first name, last name, employee id, telephone, and the from and to
    // dates. Some values are given in lower case while the stored data is capitalised.
    const struct
    {
        QString name;
        SearchCriteria criteria;
    } cases[] = {
        {QStringLiteral("first, last name and employee"),
         {QStringLiteral("Rahul"), QStringLiteral("Sharma"), QStringLiteral("E000"), {}, from, to}},
        {QStringLiteral("first name"), {QStringLiteral("rahul"), {}, {}, {}, from, to}},
        {QStringLiteral("employee id"), {{}, {}, QStringLiteral("e042"), {}, from, to}},
        {QStringLiteral("telephone number"), {{}, {}, {}, QStringLiteral("9000000007"), from, to}},
        {QStringLiteral("first name, one month"),
         {QStringLiteral("Rahul"), {}, {}, {}, from, from.addDays(30)}},
    };
    // The largest result feeds the model and export timings below. Because the comparison is
    // strict, the first case to reach the highest row count is the one kept.
    SearchResult largest;
    for (const auto &c : cases) {
        SearchResult found;
        // The search runs three times, and `found` keeps the result of the last run.
        const double ms = bestOf([&] { found = search.run(c.criteria).value; });
        line(QStringLiteral("search by ") + c.name, found.rowCount(), ms);
        if (found.rowCount() > largest.rowCount())
            largest = found;
    }

    const int rows = largest.rowCount();
    VisitGridModel model;
    // setResult is called on the same model in each of the three runs.
    line(QStringLiteral("grid model takes the largest result"), rows,
         bestOf([&] { model.setResult(largest); }));
    // Reads every cell as text, as a view or export would. The character total is dropped; only
    // the time is printed.
    line(QStringLiteral("every cell read through the model"), rows, bestOf([&] {
             qsizetype characters = 0;
             for (int r = 0; r < model.rowCount(); ++r)
                 for (int c = 0; c < model.columnCount(); ++c)
                     characters += model.data(model.index(r, c)).toString().size();
             Q_UNUSED(characters);
         }));
    qint64 bytes = 0;
    // Writes into an in-memory buffer, so disk speed is not part of the time. `bytes` keeps the
    // size from the last run.
    line(QStringLiteral("CSV export of the largest result"), rows, bestOf([&] {
             QBuffer buffer;
             buffer.open(QIODevice::WriteOnly);
             writeCsv(model, buffer);
             bytes = buffer.size();
         }));
    // Integer division, so anything under 1024 bytes prints as 0 KiB.
    out() << "CSV size: " << bytes / 1024 << " KiB" << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // An argument that is not a number converts to 0 and leads to the usage message.
    const int visits = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50000;
    if (visits <= 0) {
        out() << "usage: kest_bench [visits]" << Qt::endl;
        return 2;
    }
    // Both database files are created inside this temporary directory, which is removed when `dir`
    // goes out of scope.
    QTemporaryDir dir;
    out() << "kest search benchmark, SQLite, best of 3 runs" << Qt::endl;
    // The mixed set runs first. A non-zero result from it ends the program before the one-name set
    // runs.
    if (const int failed = runOn(dir.filePath(QStringLiteral("mixed.sqlite")), visits, false))
        return failed;
    return runOn(dir.filePath(QStringLiteral("one-name.sqlite")), visits, true);
}
