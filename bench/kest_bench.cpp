// Measures the desk at many visits, each figure beside its floor: the same SQL on the same file
// through the plain sqlite3 C API, run in alternation with the program's own code in the same
// run. Prints figure, program, floor and ratio (medians) as a table and as JSON.
//
//   kest_bench [--quick] [--visits 10000,100000,1000000] [--rounds N] [--json FILE]
//
// Figures: the four search cases and a one-month search, rows taken into the grid's model, on
// a mixed set of visitors and on one where every visitor has the same first name; at the
// largest size the first paint of the grid for the whole result (time and memory), the CSV
// export, the memory a whole result holds, a gate pass issue (time and fdatasync calls, counted
// with strace), a gate pass report of up to 100,000 passes (staging, its PDF, its report window),
// and at the gate a scanned exit (code in, pass closed) and the roll call of 1,000 people on site;
// at the largest size, every visit made anonymous (retention), with the longest batch the desks
// waited for. At every size, the start-up to the first paint of the main window beside a Qt program
// that shows a QMainWindow and nothing else. Calendar invitations: 1,000 (--quick: 50) read from
// the desk's mailbox over IMAP (a Dovecot the benchmark starts on 127.0.0.1, as the mail tests
// do) and stored as expected visits.
//
//   kest_bench --anonymise-only [--visits N] [--rounds N]   runs that figure alone
//   kest_bench --startup-only [--visits N,N,...] [--rounds N]   the start-up figures alone
//   kest_bench --csv-only [--visits N,N,...] [--rounds N]   the CSV export figures alone
//   kest_bench --report-only [--visits N] [--rounds N]   the report figures alone
//   kest_bench --postgres URL [--visits N,N,...] [--rounds N]   the search on a PostgreSQL
//       database (emptied and filled by the benchmark) beside the same SQL through libpq
//   kest_bench --invitations-only [--quick] [--rounds N]   the calendar invitations' figure alone
#include "Floor.h"

#include "calendar/CalendarMailbox.h"
#include "data/Database.h"
#include "data/Values.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Messenger.h"
#include "desk/Session.h"
#include "desk/Settings.h"
#include "gate/OnSite.h"
#include "gate/RollCall.h"
#include "gate/TimeOutPanel.h"
#include "legacy/LegacyImport.h"
#include "privacy/Retention.h"
#include "reports/ReportDocument.h"
#include "reports/ReportStaging.h"
#include "reports/ReportWindow.h"
#include "search/SearchPanel.h"
#include "search/VisitGridModel.h"
#include "search/VisitSearch.h"
#include "session/UserAccounts.h"
#include "visitors/GatePassIssue.h"
#include "visitors/PassCode.h"
#include "visitors/VisitStore.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <libpq-fe.h>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace kest;

namespace {

// One stream on stdout shared by every figure; report() and the progress lines all write through
// it.
QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

// ---- the data ---------------------------------------------------------------------------

const char *const kFirstNames[] = {
    "Rahul", "Priya", "Anil", "Sunita", "Vikram", "Meena", "Arjun", "Kavita", "Suresh", "Neha",
    "Rohan", "Pooja", "Amit", "Divya",  "Karan",  "Asha",  "Manoj", "Ritu",   "Sanjay", "Lata"};
// Twenty last names, indexed by visitor / 20, so 400 visitors make up every first-and-last pair
// once.
const char *const kLastNames[] = {"Sharma", "Verma", "Nair",  "Rao",   "Mehta", "Iyer",    "Kapoor",
                                  "Das",    "Pinto", "Joshi", "Gupta", "Reddy", "Bose",    "Shah",
                                  "Menon",  "Khan",  "Singh", "Patel", "Dutta", "Kulkarni"};
// These counts must match the arithmetic of fillPostgres, which writes the same rows with SQL.
constexpr int kVisitors = 400;
constexpr int kEmployees = 100;
constexpr int kDepartments = 10;
// A million passes in five years: the visits are spread over 2021 to 2025.
const QDate kFirstDay(2021, 1, 1);
// Five years, 1,826 days counting the leap day. fill() spreads the visits evenly over them.
const QDate kLastDay(2025, 12, 31);

// Creates the desk's tables through the program, then fills them through the C API (it is
// only the setting up). With `oneFirstName` every visitor is called Rahul, so a search by
// first name brings back every visit.
bool fill(const QString &path, qint64 visits, bool oneFirstName)
{
    {
        // Opening the file through the program creates its tables. The inner scope closes that
        // connection before removeDatabase, which must not run while a connection is still in use.
        const auto opened = Database::open(DatabaseLocation::parse(path), QStringLiteral("fill"));
        if (!opened.ok()) {
            out() << opened.error << Qt::endl;
            return false;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));

    bench::FloorDatabase db(path);
    // Every insert runs inside this one transaction and is committed at the end. An early return
    // false leaves it uncommitted.
    if (!db.ok() || !db.exec("begin"))
        return false;
    for (int d = 0; d < kDepartments; ++d) {
        // Departments D0 to D9.
        const QByteArray sql =
            QStringLiteral("insert into dept_mast values ('D%1', 'Department %1')").arg(d).toUtf8();
        if (!db.exec(sql.constData()))
            return false;
    }
    for (int e = 0; e < kEmployees; ++e) {
        const QByteArray sql =
            QStringLiteral("insert into empmast (emp_id, first_name, middle_name, last_name, "
                           "dept_code) values ('E%1', '%2', 'K', '%3', 'D%4')")
                .arg(e, 3, 10, QLatin1Char('0'))
                .arg(QLatin1String(kFirstNames[e % 20]), QLatin1String(kLastNames[e / 5 % 20]))
                .arg(e % kDepartments)
                .toUtf8();
        if (!db.exec(sql.constData()))
            return false;
    }
    sqlite3_stmt *insert = nullptr;
    const char *sql =
        "insert into visitor_information (gatepass_num, first_name, middle_name, last_name, "
        "vist_company, contact_no, address, emp_id, purpose, meeting_date, timein, timeout) "
        "values (?, ?, 'S', ?, ?, ?, ?, ?, 'Official ', ?, ?, ?)";
    // Ten placeholders; the middle name and the purpose are fixed in the SQL text.
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &insert, nullptr) != SQLITE_OK)
        return false;
    // 1,826 for the five years.
    const qint64 days = kFirstDay.daysTo(kLastDay) + 1;
    char text[128];
    for (qint64 v = 0; v < visits; ++v) {
        // 64-bit arithmetic: v * 7919 leaves int at 271,183 visits.
        const int visitor = int((v * 7919) % kVisitors);
        sqlite3_bind_int64(insert, 1, v + 1);
        // String literals live as long as the program, so SQLITE_STATIC lets SQLite use them
        // without copying. The `text` buffer is reused for several fields, so those need
        // SQLITE_TRANSIENT.
        sqlite3_bind_text(insert, 2, oneFirstName ? "Rahul" : kFirstNames[visitor % 20], -1,
                          SQLITE_STATIC);
        sqlite3_bind_text(insert, 3, kLastNames[visitor / 20], -1, SQLITE_STATIC);
        std::snprintf(text, sizeof text, "Company %d, Pune", visitor % 37);
        sqlite3_bind_text(insert, 4, text, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, 9000000000LL + visitor);
        std::snprintf(text, sizeof text, "%d Park Street, near the old railway station", visitor);
        sqlite3_bind_text(insert, 6, text, -1, SQLITE_TRANSIENT);
        std::snprintf(text, sizeof text, "E%03d", int((v * 31) % kEmployees));
        sqlite3_bind_text(insert, 7, text, -1, SQLITE_TRANSIENT);
        // Visits in order of time, as the desk issues them.
        const QDate day = kFirstDay.addDays(v * days / visits);
        const QByteArray date = day.toString(Qt::ISODate).toLatin1();
        sqlite3_bind_text(insert, 8, date.constData(), -1, SQLITE_TRANSIENT);
        const int minute = int(v % 600);
        // Time in runs from 08:00 to 17:59 through a 600-minute cycle; the time out is one hour
        // later, at the same minute.
        std::snprintf(text, sizeof text, "%02d:%02d:00", 8 + minute / 60, minute % 60);
        sqlite3_bind_text(insert, 9, text, -1, SQLITE_TRANSIENT);
        // One visit in ten (v % 10 == 0) has no time out and is therefore still open.
        if (v % 10 == 0) {
            sqlite3_bind_null(insert, 10);
        } else {
            std::snprintf(text, sizeof text, "%02d:%02d:00", 9 + minute / 60, minute % 60);
            sqlite3_bind_text(insert, 10, text, -1, SQLITE_TRANSIENT);
        }
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        // sqlite3_reset makes the statement ready to step again; every parameter is rebound on the
        // next pass.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // analyze stores statistics for SQLite's query planner, so both sides plan against a database
    // that has been analysed.
    return db.exec("commit") && db.exec("analyze");
}

// ---- measuring ----------------------------------------------------------------------------

double median(std::vector<double> values)
{
    // An empty list gives 0. An even count averages the two middle values, so {3, 1, 4, 2} gives
    // 2.5.
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Bytes of the heap in use, SQLite's page cache included.
qint64 heapInUse()
{
    // uordblks counts bytes in use from malloc's arenas and hblkhd the bytes in mmapped blocks.
    // Differences between two calls give the heap a step added.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

// One printed row: the program's value, the floor's value with 0 meaning there is none, and an
// optional goal as text.
struct Figure
{
    QString name;
    QString unit;
    double program = 0;
    double floor = 0; // 0: no floor
    QString goal;
};

// Every reported figure is gathered here, and main writes the list out as JSON at the end.
std::vector<Figure> &figures()
{
    static std::vector<Figure> all;
    return all;
}

// Prints a Markdown table row. The ratio is program over floor, so 3.00 ms against 2.00 ms prints
// 1.50. Without a floor, the floor and ratio cells stay empty.
void report(const Figure &figure)
{
    figures().push_back(figure);
    out() << "| " << figure.name << " | " << QString::number(figure.program, 'f', 2) << ' '
          << figure.unit << " | ";
    if (figure.floor > 0)
        out() << QString::number(figure.floor, 'f', 2) << ' ' << figure.unit << " | "
              << QString::number(figure.program / figure.floor, 'f', 2) << " |";
    else
        out() << "| |";
    out() << ' ' << figure.goal << " |" << Qt::endl;
}

// Runs the program's work and the floor's `rounds` times each, taking turns at going first, and
// reports the medians. `tidy` runs after each of the program's turns, outside the time.
void compare(const QString &name, int rounds, const std::function<void()> &program,
             const std::function<void()> &floor, const QString &goal = {},
             const std::function<void()> &tidy = {})
{
    // Only the measured rounds are collected; the warm-up turns below are not.
    std::vector<double> programTimes;
    std::vector<double> floorTimes;
    // One turn each first, unmeasured, so both start with the file in the page cache.
    program();
    if (tidy)
        tidy();
    floor();
    // Even rounds time the program first and odd rounds the floor first. With 5 rounds the program
    // goes first three times and the floor twice.
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            programTimes.push_back(msOf(program));
            // tidy runs between the two timed calls, so its cost falls in neither measure.
            if (tidy)
                tidy();
            floorTimes.push_back(msOf(floor));
        } else {
            floorTimes.push_back(msOf(floor));
            programTimes.push_back(msOf(program));
            if (tidy)
                tidy();
        }
    }
    // Medians, so a single slow round does not move the figure.
    report({name, QStringLiteral("ms"), median(programTimes), median(floorTimes), goal});
}

// Prints every message and answers no to every question, so nothing waits for a user.
class PrintingMessenger final : public Messenger
{
public:
    void message(const QString &text, const QString &, MessageIcon) override
    {
        out() << "message: " << text << Qt::endl;
    }
    bool askYesNo(const QString &text, const QString &, MessageIcon) override
    {
        out() << "question: " << text << Qt::endl;
        // Returning false picks "no" for any question asked during the figures.
        return false;
    }
};

// ---- the figures ----------------------------------------------------------------------------

struct SearchCaseRun
{
    QString name;
    SearchCriteria criteria;
};

// The same five cases as bench_search, over the five-year range. The last case covers June of the
// final year only.
QList<SearchCaseRun> searchCases()
{
    return {
        {QStringLiteral("first, last name and employee"),
         {QStringLiteral("Rahul"),
          QStringLiteral("Sharma"),
          QStringLiteral("E000"),
          {},
          kFirstDay,
          kLastDay}},
        {QStringLiteral("first name"), {QStringLiteral("rahul"), {}, {}, {}, kFirstDay, kLastDay}},
        {QStringLiteral("employee id"), {{}, {}, QStringLiteral("e042"), {}, kFirstDay, kLastDay}},
        {QStringLiteral("telephone number"),
         {{}, {}, {}, QStringLiteral("9000000007"), kFirstDay, kLastDay}},
        {QStringLiteral("first name, one month"),
         {QStringLiteral("Rahul"), {}, {}, {}, QDate(2025, 6, 1), QDate(2025, 6, 30)}},
    };
}

// 1,000,000 becomes "1M", 2,000 becomes "2k", and 2,500 stays "2500". 1,500,000 is not whole
// millions, so it becomes "1500k".
QString sizeName(qint64 visits)
{
    if (visits >= 1000000 && visits % 1000000 == 0)
        return QStringLiteral("%1M").arg(visits / 1000000);
    if (visits >= 1000 && visits % 1000 == 0)
        return QStringLiteral("%1k").arg(visits / 1000);
    return QString::number(visits);
}

// The search cases: rows taken into the grid's model against the rows read by the C API.
void searchFigures(const QSqlDatabase &db, const bench::FloorDatabase &floor, const QString &set,
                   qint64 visits, int rounds, bool largest)
{
    for (const SearchCaseRun &run : searchCases()) {
        // The floor is given the very SQL and values the program's search uses, so both read the
        // same rows with the same statement.
        const SearchCase searchCase = VisitSearch::caseFor(run.criteria);
        const QString sql = VisitSearch::statement(searchCase);
        const QVariantList values = VisitSearch::boundValues(run.criteria);
        std::unique_ptr<VisitGridModel> model;
        qint64 programRows = 0;
        qint64 floorRows = 0;
        // Each turn builds a new model, starts the search with the first rows, and then pulls
        // every remaining row in with fetchAll, so the model ends up holding the whole result.
        const auto program = [&] {
            model = std::make_unique<VisitGridModel>();
            auto result = VisitSearch(db).start(run.criteria, VisitGridModel::kFirstRows);
            if (!result.ok())
                out() << "search failed: " << result.error.text() << Qt::endl;
            model->setResult(std::move(result.value));
            model->fetchAll();
            programRows = model->rowCount();
        };
        const auto floorRun = [&] { floorRows = floor.readRows(sql, values); };
        // The row count in the name comes from one extra floor read, made before compare and
        // outside any timing.
        compare(QStringLiteral("search by %1, %2, %3 visits (%4 rows)")
                    .arg(run.name, set, sizeName(visits))
                    .arg(floor.readRows(sql, values)),
                rounds, program, floorRun, largest ? QStringLiteral("≤ 1.5 × floor") : QString(),
                [&] { model.reset(); });
        // Compares the counts from the last turn of each side.
        if (programRows != floorRows)
            out() << "  rows differ: program " << programRows << ", floor " << floorRows
                  << Qt::endl;
    }
}

// ---- PostgreSQL --------------------------------------------------------------------------

// The same visits as fill() writes, written by the server itself into the database at `db`
// (emptied first).
bool fillPostgres(const QSqlDatabase &db, qint64 visits, bool oneFirstName)
{
    // Builds a PostgreSQL array literal, for example array['A','B']. PostgreSQL arrays start at 1,
    // hence the "+ 1" on every index below.
    const auto quotedList = [](const auto &names) {
        QStringList quoted;
        for (const char *name : names)
            quoted << QStringLiteral("'%1'").arg(QLatin1String(name));
        return QStringLiteral("array[%1]").arg(quoted.join(QLatin1Char(',')));
    };
    const QString firstNames = quotedList(kFirstNames);
    const QString lastNames = quotedList(kLastNames);
    const qint64 days = kFirstDay.daysTo(kLastDay) + 1;
    // Tables are emptied from visitors to employees to departments, the reverse of the order they
    // are filled in.
    const QStringList statements = {
        QStringLiteral("delete from visitor_information"),
        QStringLiteral("delete from empmast"),
        QStringLiteral("delete from dept_mast"),
        QStringLiteral("insert into dept_mast (dept_code, dept_name) "
                       "select 'D' || d, 'Department ' || d from generate_series(0, %1) d")
            .arg(kDepartments - 1),
        QStringLiteral(
            "insert into empmast (emp_id, first_name, middle_name, last_name, dept_code) "
            "select 'E' || lpad(e::text, 3, '0'), (%1)[e %% 20 + 1], 'K', "
            "(%2)[e / 5 %% 20 + 1], 'D' || (e %% %3) from generate_series(0, %4) e")
            .arg(firstNames, lastNames)
            .arg(kDepartments)
            .arg(kEmployees - 1)
            .replace(QLatin1String("%%"), QLatin1String("%")),
        QStringLiteral(
            "insert into visitor_information (gatepass_num, first_name, middle_name, last_name, "
            "vist_company, contact_no, address, emp_id, purpose, meeting_date, timein, timeout) "
            "select v + 1, %1, 'S', (%2)[w / 20 + 1], 'Company ' || (w %% 37) || ', Pune', "
            "(9000000000 + w)::text, w || ' Park Street, near the old railway station', "
            "'E' || lpad((v * 31 %% %3)::text, 3, '0'), 'Official ', "
            "date '%4' + (v * %5 / %6)::int, make_time(8 + (v %% 600)::int / 60, "
            "(v %% 600)::int %% 60, 0), case when v %% 10 = 0 then null else "
            "make_time(9 + (v %% 600)::int / 60, (v %% 600)::int %% 60, 0) end "
            "from (select v, v * 7919 %% %7 as w from generate_series(0::bigint, %8) v) s")
            .arg(oneFirstName ? QStringLiteral("'Rahul'")
                              : QStringLiteral("(%1)[w %% 20 + 1]").arg(firstNames),
                 lastNames)
            .arg(kEmployees)
            .arg(kFirstDay.toString(Qt::ISODate))
            .arg(days)
            .arg(visits)
            .arg(kVisitors)
            .arg(visits - 1)
            .replace(QLatin1String("%%"), QLatin1String("%")),
        // As a database in use stands: its rows frozen and counted, its visibility map set, so
        // neither side pays for the first reading after the bulk insert.
        QStringLiteral("vacuum (freeze, analyze)"),
    };
    // Stops at the first statement that fails and prints the server's error.
    QSqlQuery query(db);
    for (const QString &statement : statements) {
        if (!query.exec(statement)) {
            out() << "cannot fill the PostgreSQL database: " << query.lastError().text()
                  << Qt::endl;
            return false;
        }
    }
    return true;
}

// The search's statement through libpq on a connection of its own, every cell of every row
// looked at; the result is held until the next call, as a client of libpq holds it.
class PostgresFloor
{
public:
    // libpq reads the desk's URL itself.
    explicit PostgresFloor(const QString &url)
        : m_conn(PQconnectdb(url.toUtf8().constData()))
    {
    }
    // PQclear accepts null, so a floor that never ran a query is closed the same way.
    ~PostgresFloor()
    {
        PQclear(m_result);
        PQfinish(m_conn);
    }
    // PQconnectdb always returns an object, so a failed connection is found here and not by a null
    // check.
    bool ok() const { return PQstatus(m_conn) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(m_conn)); }

    // Turns each ? into $1, $2 and so on, so "a = ? and b = ?" becomes "a = $1 and b = $2". The
    // previous result is cleared first.
    qint64 readRows(const QString &sql, const QVariantList &values)
    {
        release();
        QByteArray numbered;
        int parameter = 0;
        for (const char c : sql.toUtf8())
            numbered += c == '?' ? '$' + QByteArray::number(++parameter) : QByteArray(1, c);
        QList<QByteArray> texts;
        std::vector<const char *> pointers;
        // Every value is sent as text and the server works out its type. `texts` owns the bytes,
        // and it stays alive while `pointers` is used.
        for (const QVariant &value : values)
            texts << value.toString().toUtf8();
        for (const QByteArray &text : texts)
            pointers.push_back(text.constData());
        // The result stays in m_result until the next call or release(), so its memory still
        // counts when the heap is measured.
        m_result = PQexecParams(m_conn, numbered.constData(), int(pointers.size()), nullptr,
                                pointers.data(), nullptr, nullptr, 0);
        if (PQresultStatus(m_result) != PGRES_TUPLES_OK)
            return -1;
        qint64 bytes = 0;
        const int rows = PQntuples(m_result);
        const int columns = PQnfields(m_result);
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < columns; ++column)
                bytes += PQgetisnull(m_result, row, column)
                    ? 0
                    : PQgetlength(m_result, row, column) + (*PQgetvalue(m_result, row, column) & 1);
        }
        return bytes >= 0 ? rows : -1;
    }
    // Frees the held result; main's memory figures call this before their own measurements.
    void release()
    {
        PQclear(m_result);
        m_result = nullptr;
    }

private:
    PGconn *m_conn = nullptr;
    PGresult *m_result = nullptr;
};

// The search cases on PostgreSQL beside the same statements through libpq, and a result of
// every visit: its time and the memory the desk holds for it, beside libpq's whole result.
bool postgresFigures(const QString &url, const QList<qint64> &sizes, int rounds)
{
    // The inner scope closes both the program's connection and the floor's before the connection
    // name is removed.
    const DatabaseLocation where = DatabaseLocation::parse(url);
    const QString name = QStringLiteral("pgbench");
    bool done = true;
    {
        const auto opened = Database::open(where, name);
        if (!opened.ok()) {
            out() << opened.error << Qt::endl;
            return false;
        }
        PostgresFloor floor(url);
        if (!floor.ok()) {
            out() << floor.error() << Qt::endl;
            return false;
        }
        for (const qint64 visits : sizes) {
            // The mixed set runs all five search cases; the one-name set runs a single search that
            // returns every visit.
            for (const bool oneName : {false, true}) {
                QElapsedTimer filling;
                filling.start();
                if (!fillPostgres(opened.db, visits, oneName)) {
                    done = false;
                    break;
                }
                out() << "| (PostgreSQL, " << (oneName ? "one first name" : "mixed") << ": "
                      << visits << " visits stored in " << filling.elapsed() / 1000.0
                      << " s) | | | | |" << Qt::endl;
                const QList<SearchCaseRun> runs = oneName
                    ? QList<
                        SearchCaseRun>{{QStringLiteral("first name, every visit"),
                                        {QStringLiteral("Rahul"), {}, {}, {}, kFirstDay, kLastDay}}}
                    : searchCases();
                for (const SearchCaseRun &run : runs) {
                    const QString sql = VisitSearch::statement(VisitSearch::caseFor(run.criteria));
                    const QVariantList values = VisitSearch::boundValues(run.criteria);
                    std::unique_ptr<VisitGridModel> model;
                    qint64 programRows = 0;
                    qint64 floorRows = 0;
                    // The same alternation as the SQLite search figures, on the server the URL
                    // names, with the row count in the name taken from one extra floor read.
                    compare(
                        QStringLiteral("PostgreSQL search by %1, %2 visits (%3 rows)")
                            .arg(run.name, sizeName(visits))
                            .arg(floor.readRows(sql, values)),
                        rounds,
                        [&] {
                            model = std::make_unique<VisitGridModel>();
                            auto result = VisitSearch(opened.db).start(run.criteria,
                                                                       VisitGridModel::kFirstRows);
                            if (!result.ok())
                                out() << "search failed: " << result.error.text() << Qt::endl;
                            model->setResult(std::move(result.value));
                            model->fetchAll();
                            programRows = model->rowCount();
                        },
                        [&] { floorRows = floor.readRows(sql, values); },
                        QStringLiteral("≤ 1.5 × floor"), [&] { model.reset(); });
                    // Frees libpq's result, so it is not held while the next case is measured.
                    floor.release();
                    if (programRows != floorRows)
                        out() << "  rows differ: program " << programRows << ", floor " << floorRows
                              << Qt::endl;
                    // The memory figures come only from the one-name search of every visit.
                    if (!oneName)
                        continue;
                    // Memory: the first rows shown, then every row, beside libpq's result.
                    model.reset();
                    // firstBytes and allBytes are both measured from this one starting point.
                    // allBytes therefore includes the first rows, and floorBytes is libpq's whole
                    // result alone.
                    const qint64 before = heapInUse();
                    auto first =
                        VisitSearch(opened.db).start(run.criteria, VisitGridModel::kFirstRows);
                    const qint64 firstBytes = heapInUse() - before;
                    VisitGridModel all;
                    all.setResult(std::move(first.value));
                    all.fetchAll();
                    const qint64 allBytes = heapInUse() - before;
                    const qint64 floorBefore = heapInUse();
                    floor.readRows(sql, values);
                    const qint64 floorBytes = heapInUse() - floorBefore;
                    floor.release();
                    report({QStringLiteral("PostgreSQL: memory of the first %1 rows of %2")
                                .arg(VisitGridModel::kFirstRows)
                                .arg(sizeName(visits)),
                            QStringLiteral("MiB"), double(firstBytes) / (1 << 20),
                            double(floorBytes) / (1 << 20), QString()});
                    report({QStringLiteral("PostgreSQL: memory of all %1 rows, read into the grid")
                                .arg(sizeName(visits)),
                            QStringLiteral("MiB"), double(allBytes) / (1 << 20),
                            double(floorBytes) / (1 << 20), QString()});
                }
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// The grid shows the first rows of a result of every visit, and the memory that takes.
void firstPaintFigures(DeskContext &ctx, const QString &path, qint64 visits, int rounds)
{
    // A search that matches every visit of the one-name set, the largest result the grid can show.
    const SearchCriteria everything{QStringLiteral("Rahul"), {}, {}, {}, kFirstDay, kLastDay};
    const QString sql = VisitSearch::statement(VisitSearch::caseFor(everything));
    const QVariantList values = VisitSearch::boundValues(everything);

    SearchPanel panel(ctx);
    panel.resize(1200, 800);
    // Shown and given one pass of the event loop, so it is laid out before anything is timed.
    panel.show();
    QCoreApplication::processEvents();
    // Fields are found by object name and set as a user would fill them in before searching.
    panel.findChild<QComboBox *>(QStringLiteral("txtVistFirstName"))
        ->setEditText(everything.firstName);
    panel.findChild<QDateEdit *>(QStringLiteral("dtpFrom"))->setDate(everything.from);
    panel.findChild<QDateEdit *>(QStringLiteral("dtpto"))->setDate(everything.to);
    // The grid whose first paint is timed.
    auto *grid = panel.findChild<QTableView *>(QStringLiteral("MSFlexGrid2"));

    std::vector<double> programTimes, floorTimes, programBytes, floorBytes;
    int shownRows = 0;
    // Round -1 is a warm-up run and is not recorded.
    for (int round = -1; round < rounds; ++round) {
        // Each turn on a connection of its own, so both read the file from a cold page cache.
        {
            // A new connection name each round, removed after the turn, so no two rounds share a
            // connection.
            const QString name = QStringLiteral("paint%1").arg(round + 1);
            const auto opened = Database::open(DatabaseLocation::parse(path), name);
            // For this turn ctx.db points at the new connection.
            ctx.db = opened.db;
            panel.gridModel()->setResult({});
            QCoreApplication::processEvents();
            const qint64 before = heapInUse();
            const double ms = msOf([&] {
                // grab() renders the grid into a pixmap, so the time covers the search and a full
                // paint.
                panel.search();
                grid->grab();
            });
            const qint64 after = heapInUse();
            shownRows = panel.gridModel()->rowCount();
            if (round >= 0) {
                programTimes.push_back(ms);
                programBytes.push_back(double(after - before));
            }
            // The result is cleared and ctx.db dropped, so the connection can be removed after the
            // scope.
            panel.gridModel()->setResult({});
            ctx.db = QSqlDatabase();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("paint%1").arg(round + 1));
        {
            const qint64 before = heapInUse();
            qint64 after = 0;
            const double ms = msOf([&] {
                // The floor opens its own connection inside the timed work, then reads the same
                // rows and keeps them as text.
                bench::FloorDatabase fresh(path);
                // The same rows, read and held as the texts a screen shows.
                sqlite3_stmt *statement = nullptr;
                const QByteArray text = sql.toUtf8();
                sqlite3_prepare_v2(fresh.handle(), text.constData(), -1, &statement, nullptr);
                for (int i = 0; i < values.size(); ++i) {
                    // QString values are bound as text and every other value as a 64-bit integer.
                    if (values.at(i).typeId() == QMetaType::QString) {
                        sqlite3_bind_text(statement, i + 1,
                                          values.at(i).toString().toUtf8().constData(), -1,
                                          SQLITE_TRANSIENT);
                    } else {
                        sqlite3_bind_int64(statement, i + 1, values.at(i).toLongLong());
                    }
                }
                std::vector<QByteArray> held;
                // Reads exactly as many rows as the grid showed, each column copied into a
                // QByteArray. `after` is taken before finalize, so the copies are still held when
                // the heap is measured.
                for (int row = 0; row < shownRows && sqlite3_step(statement) == SQLITE_ROW; ++row) {
                    for (int column = 0; column < VisitSearch::kColumnCount; ++column)
                        held.emplace_back(
                            reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                            sqlite3_column_bytes(statement, column));
                }
                after = heapInUse();
                sqlite3_finalize(statement);
            });
            if (round >= 0) {
                floorTimes.push_back(ms);
                floorBytes.push_back(double(after - before));
            }
        }
    }
    report({QStringLiteral("first rows of a %1-row result on screen (%2 rows read)")
                .arg(sizeName(visits))
                .arg(shownRows),
            QStringLiteral("ms"), median(programTimes), median(floorTimes),
            QStringLiteral("≤ 200 ms")});
    // Memory is compared against "≤ 2 × floor", where the floor is the texts of the same rows.
    report({QStringLiteral("memory for the first rows of a %1-row result").arg(sizeName(visits)),
            QStringLiteral("KiB"), median(programBytes) / 1024, median(floorBytes) / 1024,
            QStringLiteral("≤ 2 × floor")});
}

// CSV export of a result of every visit: the program's search and export against the rows
// written by the C API.
void exportFigures(const QSqlDatabase &db, const bench::FloorDatabase &floor, const QString &dir,
                   qint64 visits, int rounds)
{
    // The same search of every visit as the first-paint figure.
    const SearchCriteria everything{QStringLiteral("Rahul"), {}, {}, {}, kFirstDay, kLastDay};
    const SearchCase searchCase = VisitSearch::caseFor(everything);
    const QString sql = VisitSearch::statement(searchCase);
    const QVariantList values = VisitSearch::boundValues(everything);
    const QString programPath = QDir(dir).filePath(QStringLiteral("program.csv"));
    const QString floorPath = QDir(dir).filePath(QStringLiteral("floor.csv"));
    std::unique_ptr<VisitGridModel> model;
    const auto program = [&] {
        model = std::make_unique<VisitGridModel>();
        model->setResult(VisitSearch(db).start(everything, VisitGridModel::kFirstRows).value);
        // As the search panel writes it: a new file that replaces the old one when complete.
        QSaveFile file(programPath);
        // QSaveFile writes to a temporary file and replaces the target only on commit().
        if (!file.open(QIODevice::WriteOnly) || !model->writeCsv(file) || !file.commit())
            out() << "export failed" << Qt::endl;
    };
    const auto floorRun = [&] {
        // Column 11 is the one the floor's writeCsv rewrites with the day first.
        floor.writeCsv(sql, values, VisitSearch::headings(searchCase), 11, floorPath);
    };
    compare(QStringLiteral("CSV export of a %1-row result").arg(sizeName(visits)), rounds, program,
            floorRun, QStringLiteral("≤ 1.5 × floor"), [&] { model.reset(); });
    // Only the sizes are compared; files of equal size with different bytes pass this check.
    if (QFileInfo(programPath).size() != QFileInfo(floorPath).size())
        out() << "  files differ: program " << QFileInfo(programPath).size() << " bytes, floor "
              << QFileInfo(floorPath).size() << " bytes" << Qt::endl;

    // The memory a whole result holds in the model, against the bytes SQLite hands over.
    const auto result = VisitSearch(db).run(everything);
    qint64 textBytes = 0;
    floor.readRows(sql, values, -1, &textBytes);
    const qint64 rows = result.value.rowCount();
    // The floor's figure is the text bytes SQLite handed over plus 32 bytes per row. For 1,000,000
    // rows that adds 32,000,000 bytes, about 30.5 MiB.
    report({QStringLiteral("memory held for a whole %1-row result").arg(sizeName(visits)),
            QStringLiteral("MiB"), double(result.value.rows.bytesHeld()) / (1 << 20),
            double(textBytes + rows * 8 * 4) / (1 << 20), QString()});
    QFile::remove(programPath);
    QFile::remove(floorPath);
}

// A gate pass report of up to 100,000 passes: staging it (emptying temp2, insert ... select,
// reading the rows back as printed) beside the same statements through the C API; building its
// document as a PDF; and the report window of 10,000 of those rows, its pages laid out.
void reportFigures(const QSqlDatabase &db, const bench::FloorDatabase &floor, const QString &dir,
                   Messenger &messenger, qint64 visits, int rounds)
{
    // Gate passes 1 to min(visits, 100,000).
    const qint64 last = std::min<qint64>(visits, 100000);
    const ReportStaging staging(db);
    // The report's first and last gate pass numbers, given as text.
    const GatePassReportRequest request{QStringLiteral("1"), QString::number(last)};
    Report printed;
    const QString stage = ReportStaging::stagingStatement(ReportLayout::GatePassWise);
    const QString read = ReportStaging::readStatement(ReportLayout::GatePassWise);
    compare(
        QStringLiteral("staging a %1-row gate pass report").arg(sizeName(last)), rounds,
        [&] {
            // The staged report is kept in `printed` for the PDF and window figures that follow.
            auto staged = staging.gatePassWise(request);
            if (!staged.ok() || staged.value.report.rows.size() != last)
                out() << "staging failed: " << staged.error.text() << Qt::endl;
            printed = std::move(staged.value.report);
        },
        [&] {
            // The floor empties temp2, runs the staging statement for the same number range, and
            // reads the rows back, all in one write transaction. readRows only steps a statement,
            // so it also runs the insert.
            floor.exec("begin immediate");
            floor.exec("delete from temp2");
            floor.readRows(stage, {qint64(1), last});
            floor.readRows(read, {});
            floor.exec("commit");
        },
        QStringLiteral("≤ 2 × floor"));

    const QString pdf = QDir(dir).filePath(QStringLiteral("report.pdf"));
    std::vector<double> times;
    // Half the rounds, at least one: 5 rounds give 2 PDF writes.
    for (int round = 0; round < std::max(1, rounds / 2); ++round)
        times.push_back(msOf([&] { ReportDocument(printed).writePdf(pdf); }));
    report({QStringLiteral("document of a %1-row report written as PDF (%2 KiB)")
                .arg(sizeName(last))
                .arg(QFileInfo(pdf).size() / 1024),
            QStringLiteral("ms"), median(times), 0, QString()});
    QFile::remove(pdf);

    Report shown = printed;
    // The window is given at most 10,000 rows of the staged report.
    shown.rows.resize(std::min<qsizetype>(shown.rows.size(), 10000));
    times.clear();
    int pages = 0;
    for (int round = 0; round < std::max(1, rounds / 2); ++round) {
        times.push_back(msOf([&] {
            // The window is built, shown, counts its pages, and is destroyed, all within the timed
            // work.
            ReportWindow window(shown, messenger);
            window.show();
            pages = window.pages()->pageCount();
        }));
    }
    report({QStringLiteral("report window of %1 rows opened (%2 pages laid out)")
                .arg(shown.rows.size())
                .arg(pages),
            QStringLiteral("ms"), median(times), 0, QStringLiteral("≤ 3000 ms")});
}

// The ten visit fields in kInsertVisit's order after the gate pass number.
// bench::FloorDatabase::issuePass prepends the number.
QVariantList passValues()
{
    return {QStringLiteral("Asha"),        QStringLiteral("M"),
            QStringLiteral("Rao"),         QStringLiteral("5 Hill Road"),
            QStringLiteral("Acme"),        qint64(9811111111),
            QStringLiteral("E001"),        QStringLiteral("Official "),
            sqlDate(QDate::currentDate()), sqlTime(QTime(10, 0))};
}

// The same visitor for the program's VisitStore::issue.
VisitEntry passEntry()
{
    VisitEntry entry;
    entry.firstName = QStringLiteral("Asha");
    entry.middleName = QStringLiteral("M");
    entry.lastName = QStringLiteral("Rao");
    entry.address = QStringLiteral("5 Hill Road");
    entry.company = QStringLiteral("Acme");
    entry.telephone = QStringLiteral("9811111111");
    entry.employeeId = QStringLiteral("E001");
    entry.purpose = QStringLiteral("Official");
    entry.meetingDate = QDate::currentDate();
    entry.timeIn = QTime(10, 0);
    return entry;
}

// The gate pass form as the visitor entry panel hands it over.
VisitForm passForm()
{
    VisitForm form;
    form.firstName = QStringLiteral("Asha");
    form.middleName = QStringLiteral("M");
    form.lastName = QStringLiteral("Rao");
    form.address = QStringLiteral("5 Hill Road");
    form.company = QStringLiteral("Acme");
    form.telephone = QStringLiteral("9811111111");
    form.cardNumber = QStringLiteral("0001");
    form.purpose = QStringLiteral("Official");
    form.employeeFirstName = QStringLiteral("Ravi");
    form.employeeLastName = QStringLiteral("Nair");
    form.email = QStringLiteral("ravi.nair@example.com");
    form.departmentName = QStringLiteral("Finance");
    form.employeeId = QStringLiteral("E001");
    return form;
}

// A gate pass as the window issues it: the checks, the code's key, the pass, then the two items
// carried with their total, then the printed slip's record: three stored actions. False on a
// failure, told on standard output.
bool issueAsTheWindowDoes(GatePassIssue &issue, const VisitForm &form)
{
    // A refused check and a storage error are told apart in the printed message.
    const GatePassIssue::Result issued = issue.issue(form);
    if (!issued.ok()) {
        out() << "the window's gate pass failed: "
              << (issued.refused() ? QStringLiteral("a check refused it") : issued.error.text())
              << Qt::endl;
        return false;
    }
    const QList<CarriedItem> items = {{QStringLiteral("LT-1"), QStringLiteral("Laptop")},
                                      {QStringLiteral("BG-2"), QStringLiteral("Bag")}};
    // Two items with "2" as the total, recorded against the slip the issue returned.
    const GatePassIssue::ItemsResult recorded =
        issue.recordItems(issued.value.slip, items, QStringLiteral("2"));
    if (!recorded.ok()) {
        out() << "the window's items failed" << Qt::endl;
        return false;
    }
    // The printed-slip record uses the slip and the item quantity that recordItems returned.
    if (!issue.recordPrinted(recorded.value.slip, recorded.value.itemQuantity).ok()) {
        out() << "the window's printed slip failed" << Qt::endl;
        return false;
    }
    return true;
}

// Child process: issues `passes` gate passes (the program's or the floor's way, or as the
// window does) and exits.
int issuePasses(const QString &path, int passes, bool floorWay, bool windowWay = false)
{
    // The floor's way opens the file through bench::FloorDatabase and never opens the program's
    // connection.
    if (floorWay) {
        bench::FloorDatabase floor(path);
        for (int i = 0; i < passes; ++i) {
            if (!floor.issuePass(passValues()))
                return 1;
        }
        return 0;
    }
    const auto opened = Database::open(DatabaseLocation::parse(path), QStringLiteral("passes"));
    if (!opened.ok())
        return 1;
    // The window's way runs the full issue with checks, items and printed slip for each pass.
    if (windowWay) {
        const SystemClock clock;
        const Session session{true, QStringLiteral("DESK")};
        GatePassIssue issue(opened.db, clock, session);
        for (int i = 0; i < passes; ++i) {
            if (!issueAsTheWindowDoes(issue, passForm()))
                return 1;
        }
        return 0;
    }
    const VisitStore store(opened.db);
    for (int i = 0; i < passes; ++i) {
        if (!store.issue(passEntry()).ok())
            return 1;
    }
    return 0;
}

// fdatasync and fsync calls of a child issuing passes, counted by strace; -1 without strace.
double syncCallsPerPass(const QString &path, bool floorWay, bool windowWay = false)
{
    // Returns -1 when strace is not found, or when a child run fails or its log cannot be read.
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return -1;
    // Runs this program as a child under strace, following forks with -f and counting only
    // fdatasync and fsync calls with -c, and writes the summary to a log in a temporary directory.
    const auto count = [&](int passes) -> qint64 {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("strace.txt"));
        QStringList arguments = {QStringLiteral("-f"),
                                 QStringLiteral("-c"),
                                 QStringLiteral("-e"),
                                 QStringLiteral("trace=fdatasync,fsync"),
                                 QStringLiteral("-o"),
                                 log,
                                 QCoreApplication::applicationFilePath(),
                                 QStringLiteral("--issue-passes"),
                                 QString::number(passes),
                                 QStringLiteral("--database"),
                                 path};
        if (floorWay)
            arguments << QStringLiteral("--floor");
        if (windowWay)
            arguments << QStringLiteral("--as-window");
        QProcess child;
        child.start(strace, arguments);
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            return -1;
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        qint64 calls = 0;
        // Matches a row of strace's summary table: percent of time, seconds, microseconds per
        // call, then the call count that is captured, an optional error count, and the syscall
        // name. Counts of both calls are added up.
        static const QRegularExpression line(QStringLiteral(
            "^\\s*[\\d.]+\\s+[\\d.]+\\s+\\d+\\s+(\\d+)\\s+(?:\\d+\\s+)?(fdatasync|fsync)$"));
        for (const QString &text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
            const auto match = line.match(text);
            if (match.hasMatch())
                calls += match.captured(1).toLongLong();
        }
        return calls;
    };
    constexpr int kPasses = 10;
    // A run with zero passes measures what opening and closing cost on their own. With none = 2
    // and some = 22 the result is (22 - 2) / 10 = 2.0 per pass.
    const qint64 none = count(0);
    const qint64 some = count(kPasses);
    if (none < 0 || some < 0)
        return -1;
    return double(some - none) / kPasses;
}

void gatePassFigures(const QSqlDatabase &db, const bench::FloorDatabase &floor, const QString &path,
                     int rounds)
{
    const VisitStore store(db);
    // At least 5 rounds whatever --rounds says. Both sides add passes to the same database file.
    compare(
        QStringLiteral("gate pass issue"), std::max(rounds, 5),
        [&] {
            if (!store.issue(passEntry()).ok())
                out() << "issue failed" << Qt::endl;
        },
        [&] { floor.issuePass(passValues()); });
    // The child processes write to the same file as the timed runs, so the counts are taken after
    // them.
    const double program = syncCallsPerPass(path, false);
    const double floorCalls = syncCallsPerPass(path, true);
    if (program < 0 || floorCalls < 0) {
        out() << "| fdatasync per gate pass | (strace not available) | | | ≤ 2 |" << Qt::endl;
        return;
    }
    // The figure compares sync calls per pass, not milliseconds.
    Figure figure{QStringLiteral("fdatasync and fsync calls per gate pass"),
                  QStringLiteral("calls"), program, floorCalls, QStringLiteral("≤ 2")};
    report(figure);

    // As the window issues a pass: three stored actions, each its own transaction. The floor
    // stores the pass alone: one action.
    const SystemClock clock;
    const Session session{true, QStringLiteral("DESK")};
    GatePassIssue issue(db, clock, session);
    std::vector<double> times;
    // At least 5 rounds, with the program side alone and no floor to compare against.
    for (int round = 0; round < std::max(rounds, 5); ++round)
        times.push_back(msOf([&] { issueAsTheWindowDoes(issue, passForm()); }));
    report({QStringLiteral("gate pass as the window issues it (checks, code key, pass, two items, "
                           "printed slip: three stored actions)"),
            QStringLiteral("ms"), median(times), 0, QString()});
    // The count is for a whole issue and is divided by its three stored actions, so 6 calls per
    // pass give 2 per action.
    const double perAction = syncCallsPerPass(path, false, true);
    if (perAction >= 0)
        report({QStringLiteral("fdatasync and fsync calls per stored action of a gate pass as the "
                               "window issues it (floor: the pass alone)"),
                QStringLiteral("calls"), perAction / 3, floorCalls, QStringLiteral("≤ 1.1")});
}

// Discards every message and answers no, so the time-out panel never waits for a user.
class SilentMessenger final : public Messenger
{
public:
    void message(const QString &, const QString &, MessageIcon) override { }
    bool askYesNo(const QString &, const QString &, MessageIcon) override { return false; }
};

// At the gate, on a database of its own: a scanned exit through the time-out panel (the code
// read, the pass found with its items, the time out stored), and the roll call of 1,000 open
// passes read, laid out and written as PDF.
bool gateFigures(const QString &dir, int rounds)
{
    // A separate database file, removed at the end, so these 1,000 open passes do not change the
    // search sets.
    const QString path = QDir(dir).filePath(QStringLiteral("gate.sqlite"));
    const QString name = QStringLiteral("gate");
    bool ok = true;
    {
        const auto opened = Database::open(DatabaseLocation::parse(path), name);
        if (!opened.ok()) {
            out() << opened.error << Qt::endl;
            return false;
        }
        QSqlDatabase db = opened.db;
        constexpr int kOnSite = 1000;
        // One transaction for all the seeding. The results of execBound are not checked here; the
        // `listed` count below is what shows that the rows are there.
        db.transaction();
        QSqlQuery query(db);
        for (int d = 0; d < kDepartments; ++d)
            execBound(query,
                      QStringLiteral("insert into dept_mast (dept_code, dept_name) values (?, ?)"),
                      {QStringLiteral("D%1").arg(d), QStringLiteral("Department %1").arg(d)});
        for (int e = 0; e < kEmployees; ++e)
            execBound(
                query,
                QStringLiteral("insert into empmast (emp_id, first_name, last_name, dept_code) "
                               "values (?, ?, ?, ?)"),
                {QStringLiteral("E%1").arg(e, 3, 10, QLatin1Char('0')),
                 QString::fromLatin1(kFirstNames[e % 20]), QString::fromLatin1(kLastNames[e % 19]),
                 QStringLiteral("D%1").arg(e % kDepartments)});
        const QDate today = QDate::currentDate();
        for (int i = 1; i <= kOnSite; ++i) {
            QVariantList values = passValues();
            // Index 6 is the employee id and index 8 the meeting date, which goes through today,
            // yesterday and the day before by i % 3. The gate pass number i goes in front, and no
            // time out is given, so every pass is open.
            values[6] = QStringLiteral("E%1").arg(i % kEmployees, 3, 10, QLatin1Char('0'));
            values[8] = sqlDate(today.addDays(-(i % 3)));
            values.prepend(i);
            execBound(query,
                      QStringLiteral("insert into visitor_information (gatepass_num, first_name, "
                                     "middle_name, last_name, address, vist_company, contact_no, "
                                     "emp_id, purpose, meeting_date, timein) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      values);
            // item1 holds "SN-i" and item1SrNo holds "Laptop". The floor's delete later matches on
            // item1 = "SN-n".
            execBound(
                query,
                QStringLiteral("insert into itemdetail (gatepass_no, item1, item1SrNo, totNoItem) "
                               "values (?, ?, ?, 1)"),
                {i, QStringLiteral("SN-%1").arg(i), QStringLiteral("Laptop")});
        }
        db.commit();
        // Opened after the commit, so the floor sees every seeded row.
        bench::FloorDatabase floor(path);

        // The roll call: 1,000 open passes read, grouped, and the report written as PDF.
        const QString pdf = QDir(dir).filePath(QStringLiteral("rollcall.pdf"));
        std::vector<double> times;
        std::vector<double> floorTimes;
        int listed = 0;
        // At least 3 rounds.
        for (int round = 0; round < std::max(rounds, 3); ++round) {
            times.push_back(msOf([&] {
                const auto passes = OnSite(db).passes();
                listed = int(passes.value.size());
                ReportDocument(rollCallReport(passes.value, QDateTime::currentDateTime()))
                    .writePdf(pdf);
            }));
            floorTimes.push_back(msOf([&] { floor.readRows(OnSite::passesStatement(), {}); }));
        }
        // The roll call must list every one of the 1,000 passes.
        ok = ok && listed == kOnSite;
        report({QStringLiteral("roll call of %1 on site: read, grouped and written as PDF (%2 KiB)")
                    .arg(listed)
                    .arg(QFileInfo(pdf).size() / 1024),
                QStringLiteral("ms"), median(times), median(floorTimes),
                QStringLiteral("≤ 1000 ms")});

        // A scanned exit: the code typed with Enter, then Enter again to confirm.
        ManualClock clock;
        SilentMessenger silent;
        Settings settings(QDir(dir).filePath(QStringLiteral("gate.ini")));
        // A settings file of its own and a default session.
        DeskContext ctx{db, clock, silent, settings, Session{}, nullptr};
        TimeOutPanel panel(ctx);
        panel.open();
        // The payload for each number is built from this code and typed into the panel as a
        // scanner would.
        const PassCode code = PassCode::ofDatabase(db).value;
        times.clear();
        floorTimes.clear();
        for (int round = 0; round < std::max(rounds, 5); ++round) {
            // Each round closes a different pass: the program takes 1000, 998, 996, and the floor
            // the number below, 999, 997, 995. Neither side closes a pass the other has already
            // closed.
            const qint64 number = kOnSite - 2 * round;
            const qint64 floorNumber = number - 1;
            times.push_back(msOf([&] {
                panel.findPass(code.payloadFor(number));
                panel.recordTimeOut();
            }));
            floorTimes.push_back(msOf([&] {
                floor.readRows(
                    QStringLiteral("select meeting_date, timeout from visitor_information "
                                   "where gatepass_num = ?"),
                    {floorNumber});
                floor.readRows(
                    QStringLiteral("select item1, item1SrNo from itemdetail where gatepass_no = ?"),
                    {floorNumber});
                floor.exec("begin immediate");
                floor.readRows(
                    QStringLiteral(
                        "update visitor_information set timeout = ? where gatepass_num = ?"),
                    {sqlTime(QTime(17, 0)), floorNumber});
                floor.readRows(QStringLiteral("delete from itemdetail where gatepass_no = ? and "
                                              "lower(trim(item1)) = lower(?)"),
                               {floorNumber, QStringLiteral("SN-%1").arg(floorNumber)});
                floor.exec("commit");
            }));
            // The program's pass must now have a time out stored; a missing pass counts as none.
            ok = ok
                && VisitStore(db)
                       .passAtGate(number)
                       .value.value_or(PassAtGate{})
                       .timeOut.has_value();
        }
        report({QStringLiteral("scanned exit: code in, pass found with its items, time out stored"),
                QStringLiteral("ms"), median(times), median(floorTimes),
                QStringLiteral("≤ 200 ms")});
    }
    // Runs after the scope has closed the connection and the floor.
    QSqlDatabase::removeDatabase(name);
    QFile::remove(path);
    if (!ok)
        out() << "the gate figures went wrong" << Qt::endl;
    return ok;
}

// Retention: every visit of a filled database made anonymous by the program (batches, each a
// transaction of its own) beside one UPDATE of the same rows and columns through the C API, in
// one transaction. Each run starts from a fresh copy of the file, copied outside the time. The
// longest batch is how long the other desks wait at most.
// ---- calendar invitations through the mailbox ------------------------------------------------

// One host's invitation of one visitor to a meeting tomorrow, as a calendar program mails it.
QByteArray benchInvitation(int number, const QDate &day)
{
    // The number n appears in the subject, Message-Id, UID, summary and the visitor's address, so
    // every message is a distinct invitation for a distinct visitor on `day`.
    const QByteArray date = day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray n = QByteArray::number(number);
    return "From: Anil Rao <anil.rao@office.example>\r\n"
           "To: gatehall@desk.example\r\n"
           "Subject: Invitation: Meeting "
        + n
        + "\r\n"
          "Date: Sun, 1 Mar 2026 09:00:00 +0000\r\n"
          "Message-Id: <bench-"
        + n
        + "@desktop.example>\r\n"
          "Mime-Version: 1.0\r\n"
          "Content-Type: text/calendar; charset=utf-8; method=REQUEST\r\n"
          "Content-Transfer-Encoding: 7bit\r\n\r\n"
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//Calendar//EN\r\n"
          "METHOD:REQUEST\r\nBEGIN:VEVENT\r\nUID:bench-"
        + n + "\r\nDTSTAMP:20260301T090000Z\r\nDTSTART:" + date + "T093000\r\nDTEND:" + date
        + "T103000\r\nSUMMARY:Meeting " + n
        + "\r\nORGANIZER;CN=\"Anil Rao\":mailto:anil.rao@office.example\r\n"
          "ATTENDEE;CN=\"Meera Nair\";ROLE=REQ-PARTICIPANT:mailto:visitor"
        + n
        + "@mail.example\r\n"
          "ATTENDEE;CN=\"Gate Hall\":mailto:gatehall@desk.example\r\n"
          "SEQUENCE:0\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Returns an empty string on success, or text saying what went wrong: not started, not finished
// within 120 s, crashed or a non-zero exit. Standard error is included with the failure.
QString runQuietly(const QString &program, const QStringList &arguments, QString *output = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return program + QStringLiteral(" did not run");
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ")
            + QString::fromUtf8(process.readAllStandardError());
    return {};
}

// The desk's mailbox on a Dovecot of its own, started and stopped as the mail tests do.
class BenchMailbox
{
public:
    // Starts the servers with the configured script and reads servers.env, where each line is
    // KEY=VALUE and section() takes everything after the first '='. problem() holds any start
    // failure.
    explicit BenchMailbox(const QString &dir)
        : m_dir(QDir(dir).filePath(QStringLiteral("mail")))
    {
        m_problem = runQuietly(QStringLiteral(KEST_MAIL_SERVERS), {QStringLiteral("start"), m_dir});
        QFile env(QDir(m_dir).filePath(QStringLiteral("servers.env")));
        if (!m_problem.isEmpty() || !env.open(QIODevice::ReadOnly))
            return;
        for (const QString &line : QString::fromUtf8(env.readAll()).split(QLatin1Char('\n'))) {
            const QString value = line.section(QLatin1Char('='), 1);
            if (line.startsWith(QLatin1String("KEST_TEST_IMAP_PORT=")))
                m_settings.imapUrl = QStringLiteral("imap://127.0.0.1:") + value;
            else if (line.startsWith(QLatin1String("KEST_TEST_SMTP_PORT=")))
                m_settings.smtpUrl = QStringLiteral("smtp://127.0.0.1:") + value;
            else if (line.startsWith(QLatin1String("KEST_TEST_DOVECOT_CONF=")))
                m_conf = value;
        }
        m_settings.userName = QStringLiteral("gatehall");
        m_settings.senderAddress = QStringLiteral("gatehall@desk.example");
        m_settings.timeoutSeconds = 60;
    }
    // Stops the servers even when start-up reported a problem.
    ~BenchMailbox()
    {
        runQuietly(QStringLiteral(KEST_MAIL_SERVERS), {QStringLiteral("stop"), m_dir});
    }
    const QString &problem() const { return m_problem; }
    const MailSettings &settings() const { return m_settings; }

    // The mailbox holding `messages`, unread, and nothing else (one import of an mbox file).
    QString fill(const QList<QByteArray> &messages) const
    {
        // Empties INBOX first, so only the messages given here are in the mailbox.
        if (const QString emptied = doveadm({QStringLiteral("expunge"), QStringLiteral("-u"),
                                             QStringLiteral("gatehall"), QStringLiteral("mailbox"),
                                             QStringLiteral("INBOX"), QStringLiteral("all")});
            !emptied.isEmpty())
            return emptied;
        QTemporaryDir dir;
        const QString mbox = dir.filePath(QStringLiteral("inbox"));
        QFile file(mbox);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write the mbox file");
        for (QByteArray message : messages) {
            // Lines in mbox end with LF. Each message follows a "From " separator line and ends
            // with a blank line.
            message.replace("\r\n", "\n");
            file.write("From kest@desk.example Mon Mar  2 09:00:00 2026\n");
            file.write(message);
            file.write("\n");
        }
        file.close();
        // The import runs as the mail user, who has to read the file.
        QFile::setPermissions(dir.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                  | QFile::ReadOther | QFile::ExeOther);
        QFile::setPermissions(mbox, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        // Imports every message of the mbox into INBOX, with an index kept in memory only.
        return doveadm({QStringLiteral("import"), QStringLiteral("-u"), QStringLiteral("gatehall"),
                        QStringLiteral("mbox:%1:INBOX=%2:INDEX=MEMORY").arg(dir.path(), mbox),
                        QString(), QStringLiteral("all")});
    }

private:
    QString doveadm(const QStringList &arguments) const
    {
        return runQuietly(QStringLiteral("doveadm"),
                          QStringList{QStringLiteral("-c"), m_conf} + arguments);
    }

    QString m_dir;
    QString m_problem;
    QString m_conf;
    MailSettings m_settings;
};

// Reading `count` invitations from the mailbox (IMAP, parsed with GMime and libical) and storing
// their visits (checked, audited, all-or-none per invitation) on a fresh database each round.
bool invitationFigures(const QString &dir, int count, int rounds)
{
    // Returns false when the servers do not start, the mailbox cannot be filled, the database
    // cannot be opened or seeded, or not every invitation becomes a stored visit.
    BenchMailbox mailbox(dir);
    if (!mailbox.problem().isEmpty()) {
        out() << "the mail servers did not start: " << mailbox.problem() << Qt::endl;
        return false;
    }
    const QDate today = QDate::currentDate();
    QList<QByteArray> messages;
    // Every invitation is for tomorrow.
    for (int i = 1; i <= count; ++i)
        messages << benchInvitation(i, today.addDays(1));
    std::vector<double> times;
    const QString name = QStringLiteral("bench-invitations");
    for (int round = 0; round < rounds; ++round) {
        // The mailbox is filled again before each round, so every round starts with the same
        // unread messages.
        if (const QString filled = mailbox.fill(messages); !filled.isEmpty()) {
            out() << filled << Qt::endl;
            return false;
        }
        // A new database file each round, removed afterwards.
        const QString path = QDir(dir).filePath(QStringLiteral("invitations-%1.sqlite").arg(round));
        int stored = 0;
        {
            const auto opened = Database::open(DatabaseLocation::parse(path), name);
            if (!opened.ok()) {
                out() << opened.error << Qt::endl;
                return false;
            }
            QSqlQuery seed(opened.db);
            // One department and host employee E001, whose mail address is the organiser's in
            // benchInvitation.
            if (!seed.exec(QStringLiteral("insert into dept_mast values ('FIN', 'Finance')"))
                || !seed.exec(QStringLiteral(
                    "insert into empmast (emp_id, first_name, last_name, dept_code, mailid) "
                    "values ('E001', 'Anil', 'Rao', 'FIN', 'anil.rao@office.example')"))) {
                out() << seed.lastError().text() << Qt::endl;
                return false;
            }
            const MailClient client(mailbox.settings(), QStringLiteral("plum"));
            // The time covers the IMAP fetch and storing every visit.
            times.push_back(msOf([&] {
                const CalendarMailbox::Fetched fetched =
                    CalendarMailbox::fetch(client, QTimeZone::systemTimeZone(), today, 14);
                if (fetched.failure) {
                    out() << fetched.failure->description << Qt::endl;
                    return;
                }
                const QList<CalendarMessageOutcome> outcomes =
                    CalendarMailbox::apply(fetched.messages, opened.db, QStringLiteral("bench"),
                                           mailbox.settings().fromAddress(), today);
                // Adds up the visits stored by each message.
                for (const CalendarMessageOutcome &outcome : outcomes)
                    stored += outcome.intake.change.stored;
            }));
        }
        QSqlDatabase::removeDatabase(name);
        QFile::remove(path);
        if (stored != count) {
            out() << "invitations: " << stored << " of " << count << " visits stored" << Qt::endl;
            return false;
        }
    }
    report({QStringLiteral("read and store %1 calendar invitations from the mailbox (IMAP)")
                .arg(count),
            QStringLiteral("ms"),
            median(times),
            0,
            {}});
    return true;
}

// Returns false when filling, copying or opening fails, or when fewer visits than `visits` were
// made anonymous.
bool anonymiseFigures(const QString &dir, qint64 visits, int rounds)
{
    const QString filled = QDir(dir).filePath(QStringLiteral("anonymise-filled.sqlite"));
    const QString path = QDir(dir).filePath(QStringLiteral("anonymise.sqlite"));
    if (!fill(filled, visits, false)) {
        out() << "cannot fill " << filled << Qt::endl;
        return false;
    }
    // The day after the last filled day, so every visit falls before the cutoff.
    const QDate cutoff = kLastDay.addDays(1);
    // Each side starts from its own fresh copy of the filled file, copied outside the timed work.
    const auto freshCopy = [&] {
        QFile::remove(path);
        return QFile::copy(filled, path);
    };
    const QString mark = VisitAnonymiser::kMark;
    std::vector<double> programTimes;
    std::vector<double> floorTimes;
    double longestBatch = 0;
    qint64 changed = 0;
    qint64 floorChanged = 0;
    const QString name = QStringLiteral("bench-anonymise");
    for (int round = 0; round < rounds; ++round) {
        if (!freshCopy())
            return false;
        {
            const auto opened = Database::open(DatabaseLocation::parse(path), name);
            if (!opened.ok()) {
                out() << opened.error << Qt::endl;
                return false;
            }
            // The first report comes once the visits are found (a read that holds nobody),
            // each further one after a batch's commit.
            QElapsedTimer batch;
            // The first callback starts the batch timer, and each later one records the time since
            // the one before. longestBatch keeps the maximum over every round.
            programTimes.push_back(msOf([&] {
                changed = VisitAnonymiser(opened.db, QStringLiteral("bench"))
                              .anonymiseBefore(cutoff,
                                               [&](qint64) {
                                                   if (batch.isValid())
                                                       longestBatch = std::max(
                                                           longestBatch,
                                                           double(batch.nsecsElapsed()) / 1e6);
                                                   batch.start();
                                               })
                              .value;
            }));
        }
        QSqlDatabase::removeDatabase(name);
        if (!freshCopy())
            return false;
        bench::FloorDatabase floor(path);
        floorTimes.push_back(msOf([&] {
            floor.exec("begin immediate");
            // A single UPDATE of the same columns. The coalesce condition leaves rows already
            // carrying the mark alone. readRows only steps the statement, so it runs the update.
            floor.readRows(
                QStringLiteral("update visitor_information set first_name = ?, middle_name = '', "
                               "last_name = ?, address = ?, vist_company = ?, contact_no = '' "
                               "where meeting_date < ? and coalesce(first_name, '') <> ?"),
                {mark, mark, mark, mark, sqlDate(cutoff), mark});
            floor.exec("commit");
        }));
        // sqlite3_changes64 counts the rows changed by the last INSERT, UPDATE or DELETE, here the
        // UPDATE, since COMMIT does not change the count.
        floorChanged = sqlite3_changes64(floor.handle());
    }
    QFile::remove(path);
    QFile::remove(filled);
    report({QStringLiteral("retention: %1 visits made anonymous (floor: one UPDATE, one "
                           "transaction)")
                .arg(changed),
            QStringLiteral("ms"), median(programTimes), median(floorTimes),
            QStringLiteral("≤ 2 × floor")});
    report({QStringLiteral("retention: the longest batch (%1 gate pass numbers), the most the "
                           "other desks wait")
                .arg(VisitAnonymiser::kBatchNumbers),
            QStringLiteral("ms"), longestBatch, 0, QStringLiteral("≤ 1000 ms")});
    // The program must make every filled visit anonymous.
    if (changed != visits) {
        out() << "  anonymised " << changed << " of " << visits << " visits (floor " << floorChanged
              << ")" << Qt::endl;
        return false;
    }
    return true;
}

// Moving a desk: the import of the old desk's Jet file into a new SQLite database, beside
// mdb-export reading the same tables, in rows per second. The file is the fixture's db2.mdb grown
// to years of visits by kest_grow_mdb (its rows copied onto new pages, every tenth without a
// gate pass number, as the old slip print left its copies); grown once into `dataDir` and kept
// there. For scale, also beside mdb-export piped into the sqlite3 shell, which reads and stores
// the same rows. False when the import fails, or when a figure misses its goal and `checkGoal`.
bool importFigures(const QString &dataDir, const QString &dir, const QList<qint64> &sizes,
                   int rounds, bool checkGoal)
{
    // Returns false when growing a file, the import, or the sqlite3 pipeline fails. It also
    // returns false when `checkGoal` is set and mdb-export is missing or the import runs at less
    // than half its rate.
    const QString fixture =
        QDir(QStringLiteral(KEST_FIXTURES_DIR)).filePath(QStringLiteral("db2.mdb"));
    const QString exporter = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    const MdbTableReader reader{QStringLiteral(KEST_MDB_DUMP)};
    bool met = true;
    QDir().mkpath(dataDir);
    for (const qint64 visits : sizes) {
        const QString file = QDir(dataDir).filePath(QStringLiteral("db2-%1.mdb").arg(visits));
        // A grown file is kept in dataDir and reused on later runs; it is only grown when it is
        // not there yet.
        if (!QFileInfo::exists(file)
            && QProcess::execute(QStringLiteral(KEST_GROW_MDB),
                                 {QStringLiteral("--unnumbered"), QStringLiteral("10"), fixture,
                                  file, QString::number(visits)})
                != 0) {
            out() << "cannot grow " << file << Qt::endl;
            return false;
        }
        std::vector<double> importTimes;
        std::vector<double> exportTimes;
        std::vector<double> storeTimes;
        qint64 rows = 0;
        // Returns the import's milliseconds, or -1 when opening or the import fails. It then
        // removes the database and its -wal and -shm files so the next turn starts empty.
        const auto importOnce = [&] {
            const QString path = dir + QStringLiteral("/import.sqlite");
            const QString name = QStringLiteral("bench-import");
            double ms = -1;
            {
                const auto opened = Database::open(DatabaseLocation::parse(path), name);
                if (!opened.ok())
                    return ms;
                LegacyImport::Result result;
                ms = msOf([&] { result = LegacyImport(opened.db, reader).run(file, false); });
                if (result.outcome != LegacyImport::Outcome::Done) {
                    out() << "import failed: " << result.text() << Qt::endl;
                    ms = -1;
                }
                // The rows the import read, used for the rows-per-second figures.
                rows = result.summary.read;
            }
            QSqlDatabase::removeDatabase(name);
            for (const QString &suffix :
                 {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(path + suffix);
            return ms;
        };
        // Exports each table the import reads to the null device, so only reading and writing CSV
        // is timed.
        const auto exportOnce = [&] {
            return msOf([&] {
                for (const QString &table : LegacyImport::importedTables()) {
                    QProcess exporting;
                    exporting.setStandardOutputFile(QProcess::nullDevice());
                    exporting.start(exporter, {file, table});
                    exporting.waitForFinished(-1);
                }
            });
        };
        // For scale, the same tables read and also stored by public tools: mdb-export of each
        // table piped into the sqlite3 shell's .import, in one transaction, into a database
        // with the desk's tables and indexes (the gate pass number's index not unique: the
        // rows without a number are stored as they are, where the import numbers them).
        const auto storeOnce = [&]() -> double {
            // Removes any earlier output first, then creates the desk's tables through the program
            // and replaces the gate pass number's index with one that is not unique.
            const QString path = dir + QStringLiteral("/floor-import.sqlite");
            const QString name = QStringLiteral("bench-floor-import");
            for (const QString &suffix :
                 {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(path + suffix);
            {
                const auto opened = Database::open(DatabaseLocation::parse(path), name);
                QSqlQuery query(opened.db);
                if (!opened.ok()
                    || !query.exec(QStringLiteral("drop index visitor_information_gatepass_num"))
                    || !query.exec(QStringLiteral("create index visitor_information_gatepass_num "
                                                  "on visitor_information(gatepass_num)")))
                    return -1;
            }
            QSqlDatabase::removeDatabase(name);
            // A shell script: for each table, a FIFO that mdb-export fills in the background and
            // sqlite3's .import reads. All the tables are imported between begin and commit with
            // full sync. "wait" waits for the exporters, and "set -e" ends the script at the first
            // failing command.
            QString script = QStringLiteral("set -e\ncd '%1'\n{ echo 'pragma synchronous = "
                                            "full; begin;'\n")
                                 .arg(dir);
            for (const QString &table : LegacyImport::importedTables()) {
                script += QStringLiteral("rm -f %1.csv; mkfifo %1.csv\n"
                                         "'%2' -H -D '%Y-%m-%d %H:%M:%S' '%3' %1 > %1.csv &\n"
                                         "echo '.import --csv %1.csv %1'\n")
                              .arg(table, exporter, file);
            }
            script += QStringLiteral("echo 'commit;'; } | '%1' '%2'\nwait\n").arg(shell, path);
            QProcess storing;
            storing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const double ms = msOf([&] {
                storing.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
                storing.waitForFinished(-1);
            });
            QProcess counting;
            counting.start(shell,
                           {path, QStringLiteral("select count(*) from visitor_information")});
            counting.waitForFinished(-1);
            // The pipeline must have exited with 0 and stored exactly `visits` rows in
            // visitor_information.
            if (storing.exitCode() != 0
                || counting.readAllStandardOutput().trimmed().toLongLong() != visits) {
                out() << "mdb-export piped into sqlite3 did not store every visit" << Qt::endl;
                return -1;
            }
            return ms;
        };
        // The store figure needs both mdb-export and the sqlite3 shell.
        const bool storeFloor = !exporter.isEmpty() && !shell.isEmpty();
        // One turn each first, unmeasured, so both start with the file in the page cache.
        if (importOnce() < 0)
            return false;
        if (!exporter.isEmpty())
            exportOnce();
        if (storeFloor && storeOnce() < 0)
            return false;
        for (int round = 0; round < rounds; ++round) {
            importTimes.push_back(importOnce());
            if (!exporter.isEmpty())
                exportTimes.push_back(exportOnce());
            if (storeFloor)
                storeTimes.push_back(storeOnce());
        }
        const double importMs = median(importTimes);
        const double exportMs = exporter.isEmpty() ? 0 : median(exportTimes);
        // Rows per second is rows * 1000 / ms, so 600,000 rows in 4,000 ms give 150,000 rows/s.
        report({QStringLiteral("import of %1 visit rows, every table, %2 rows (10 % without a "
                               "number; floor: mdb-export of the same tables)")
                    .arg(visits)
                    .arg(rows),
                QStringLiteral("rows/s"), double(rows) * 1000.0 / importMs,
                exportMs > 0 ? double(rows) * 1000.0 / exportMs : 0,
                QStringLiteral("≥ 0.5 × floor")});
        if (storeFloor)
            report({QStringLiteral("import of %1 visit rows, beside mdb-export of the same "
                                   "tables piped into the sqlite3 shell's .import into the "
                                   "desk's tables and indexes, one transaction")
                        .arg(visits),
                    QStringLiteral("rows/s"), double(rows) * 1000.0 / importMs,
                    double(rows) * 1000.0 / median(storeTimes), QString()});
        // exportMs / importMs is the program's rate over the floor's. An import of 10 s against an
        // export of 4 s gives 0.4, below the 0.5 goal.
        if (exportMs <= 0) {
            out() << "mdb-export is not installed: the import's goal cannot be checked" << Qt::endl;
            met = met && !checkGoal;
        } else if (exportMs / importMs < 0.5) {
            met = met && !checkGoal;
        }
    }
    return met;
}

// Start-up: from starting the process to the first paint of the main window, beside the least
// Qt program that shows a main window (kest_floor_window, which loads nothing of kest's),
// started the same way; and until every panel is built and prepared.
void startUpFigures(const QString &path, const QString &dir, qint64 visits, int rounds)
{
    // kest.ini in the temporary directory, passed to every child run.
    const QString settings = QDir(dir).filePath(QStringLiteral("kest.ini"));
    // Milliseconds until the child prints "ready", and until it prints "panels ready" (or ends).
    const auto readyAfter = [](const QString &program, const QStringList &arguments) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        child.start(program, arguments);
        double ready = -1;
        QByteArray said;
        while (child.waitForReadyRead(30000)) {
            said += child.readAll();
            if (ready < 0 && said.contains("ready"))
                ready = double(timer.nsecsElapsed()) / 1e6;
            if (said.contains("panels ready"))
                break;
        }
        child.waitForFinished(30000);
        const double done = double(timer.nsecsElapsed()) / 1e6;
        return std::pair<double, double>{ready, said.contains("panels ready") ? done : ready};
    };
    const QString kest = QStringLiteral(KEST_PROGRAM);
    const QStringList kestArguments = {QStringLiteral("--benchmark-startup"),
                                       QStringLiteral("--database"), path,
                                       QStringLiteral("--settings"), settings};
    const QString floorProgram = QStringLiteral(KEST_FLOOR_WINDOW);
    const QStringList loginForm{QStringLiteral("--login-form")};
    std::vector<double> programTimes, panelTimes, floorTimes, floorDone, formTimes;
    // One unmeasured start of each program first.
    readyAfter(kest, kestArguments);
    readyAfter(floorProgram, {});
    readyAfter(floorProgram, loginForm);
    // At least 5 rounds. Each round starts the program, then the bare window, then the window with
    // the login form.
    for (int round = 0; round < std::max(rounds, 5); ++round) {
        const auto [ready, panels] = readyAfter(kest, kestArguments);
        programTimes.push_back(ready);
        panelTimes.push_back(panels);
        const auto [floorReady, floorEnd] = readyAfter(floorProgram, {});
        floorTimes.push_back(floorReady);
        floorDone.push_back(floorEnd);
        formTimes.push_back(readyAfter(floorProgram, loginForm).first);
    }
    report({QStringLiteral("start-up to the first paint of the main window, %1 visits (floor: a "
                           "Qt program showing a QMainWindow)")
                .arg(sizeName(visits)),
            QStringLiteral("ms"), median(programTimes), median(floorTimes),
            QStringLiteral("≤ 1.5 × floor")});
    // For scale: what the same Qt program takes with a menu bar and a login form, the least
    // any first window with text pays, beside the same floor; and kest beside it.
    report({QStringLiteral("start-up of that Qt program with a menu bar (5 menus, 41 items) and "
                           "a login form (7 widgets), beside the same floor"),
            QStringLiteral("ms"), median(formTimes), median(floorTimes), QString()});
    report({QStringLiteral("start-up to the first paint of the main window, %1 visits, beside "
                           "the Qt program with a menu bar and a login form")
                .arg(sizeName(visits)),
            QStringLiteral("ms"), median(programTimes), median(formTimes), QString()});
    // The floor here is the moment the bare window's process ended.
    report({QStringLiteral("start-up until every panel is built and prepared, %1 visits")
                .arg(sizeName(visits)),
            QStringLiteral("ms"), median(panelTimes), median(floorDone), QString()});
}

// Returns the argument after `name`, so "--rounds 3" gives "3". Returns an empty string when
// `name` is absent or is the last argument.
QString argumentAfter(const QStringList &arguments, const QString &name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

int main(int argc, char **argv)
{
    // Without a display, Qt's offscreen platform lets the widgets be built and painted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The child mode used under strace: it issues the passes and returns before any QApplication
    // or figure runs.
    if (arguments.contains(QStringLiteral("--issue-passes"))) {
        QCoreApplication app(argc, argv);
        return issuePasses(argumentAfter(arguments, QStringLiteral("--database")),
                           argumentAfter(arguments, QStringLiteral("--issue-passes")).toInt(),
                           arguments.contains(QStringLiteral("--floor")),
                           arguments.contains(QStringLiteral("--as-window")));
    }

    // As the program runs.
    VisitRows::keepFreedMemoryForReuse();
    // The same Qt application object the widget figures need.
    QApplication app(argc, argv);
    // Test mode makes QStandardPaths use test locations.
    QStandardPaths::setTestModeEnabled(true);
    const bool quick = arguments.contains(QStringLiteral("--quick"));
    // 2,000 visits with --quick, otherwise three sizes. --visits replaces them with its own
    // comma-separated list.
    QList<qint64> sizes = quick ? QList<qint64>{2000} : QList<qint64>{10000, 100000, 1000000};
    if (const QString given = argumentAfter(arguments, QStringLiteral("--visits"));
        !given.isEmpty()) {
        sizes.clear();
        for (const QString &size : given.split(QLatin1Char(',')))
            sizes << size.toLongLong();
    }
    int rounds = quick ? 1 : 5;
    if (const QString given = argumentAfter(arguments, QStringLiteral("--rounds"));
        !given.isEmpty())
        rounds = given.toInt();
    const QString jsonPath = argumentAfter(arguments, QStringLiteral("--json"));
    // A --visits entry that is not a number becomes 0 and leads to the usage message.
    if (sizes.isEmpty() || sizes.contains(0) || rounds < 1) {
        out() << "usage: kest_bench [--quick] [--anonymise-only] [--startup-only] [--csv-only] "
                 "[--report-only] [--import-only] [--invitations-only] [--postgres URL] "
                 "[--visits N,N,...] [--rounds N] [--data DIR] [--json FILE]"
              << Qt::endl;
        return 2;
    }

    const bool anonymiseOnly = arguments.contains(QStringLiteral("--anonymise-only"));
    const bool startUpOnly = arguments.contains(QStringLiteral("--startup-only"));
    const bool csvOnly = arguments.contains(QStringLiteral("--csv-only"));
    const bool importOnly = arguments.contains(QStringLiteral("--import-only"));
    const bool reportOnly = arguments.contains(QStringLiteral("--report-only"));
    const QString postgresUrl = argumentAfter(arguments, QStringLiteral("--postgres"));
    QTemporaryDir dir;
    out() << "kest benchmark, SQLite " << sqlite3_libversion() << ", medians of " << rounds
          << " rounds; floor: the same SQL through the sqlite3 C API" << Qt::endl
          << Qt::endl
          << "| figure | program | floor | ratio | goal |" << Qt::endl
          << "|---|---|---|---|---|" << Qt::endl;
    // The invitations figure runs alone and returns before any database is filled.
    if (arguments.contains(QStringLiteral("--invitations-only")))
        return invitationFigures(dir.path(), quick ? 50 : 1000, rounds) ? 0 : 1;
    // A fixed clock at noon on the last filled day.
    ManualClock clock(QDateTime(kLastDay, QTime(12, 0)));
    PrintingMessenger messenger;
    Settings settings(dir.filePath(QStringLiteral("kest.ini")));

    // The PostgreSQL figures are measured on their own, on the server the URL names.
    const bool postgresOnly = !postgresUrl.isEmpty();
    // With --postgres only the PostgreSQL figures run, and the loop below stops at once.
    if (postgresOnly && !postgresFigures(postgresUrl, sizes, rounds))
        return 1;
    for (const qint64 visits : sizes) {
        if (anonymiseOnly || importOnly || postgresOnly)
            break;
        // Some figures run only at the largest size given.
        const bool largest = visits == *std::max_element(sizes.begin(), sizes.end());
        for (const bool oneName : {false, true}) {
            // The start-up and report figures use the mixed set only; the CSV figures use the
            // one-name set only.
            if (((startUpOnly || reportOnly) && oneName) || (csvOnly && !oneName))
                continue;
            const QString set =
                oneName ? QStringLiteral("one first name") : QStringLiteral("mixed");
            const QString path =
                dir.filePath(QStringLiteral("%1-%2.sqlite")
                                 .arg(oneName ? QStringLiteral("one") : QStringLiteral("mixed"))
                                 .arg(visits));
            QElapsedTimer filling;
            filling.start();
            if (!fill(path, visits, oneName)) {
                out() << "cannot fill " << path << Qt::endl;
                return 1;
            }
            out() << "| (" << set << ": " << visits << " visits stored in "
                  << filling.elapsed() / 1000.0 << " s) | | | | |" << Qt::endl;
            const QString name = QStringLiteral("bench");
            {
                const auto opened = Database::open(DatabaseLocation::parse(path), name);
                if (!opened.ok()) {
                    out() << opened.error << Qt::endl;
                    return 1;
                }
                bench::FloorDatabase floor(path);
                if (csvOnly) {
                    // From 1,000,000 visits on, two rounds fewer, at least one: 5 rounds become 3.
                    exportFigures(opened.db, floor, dir.path(), visits,
                                  visits >= 1000000 ? std::max(1, rounds - 2) : rounds);
                    continue;
                }
                if (reportOnly) {
                    reportFigures(opened.db, floor, dir.path(), messenger, visits, rounds);
                    continue;
                }
                if (startUpOnly) {
                    UserAccounts accounts(opened.db, QString());
                    if (!accounts
                             .setPassword(QStringLiteral("admin"), QStringLiteral("bench-admin"))
                             .ok())
                        return 1;
                    startUpFigures(path, dir.path(), visits, rounds);
                    continue;
                }
                const int searchRounds = visits >= 1000000 ? std::max(1, rounds - 2) : rounds;
                searchFigures(opened.db, floor, set, visits, searchRounds, largest);
                // First paint and export need the one-name set, where one search returns every
                // visit.
                if (largest && oneName) {
                    DeskContext ctx{opened.db, clock, messenger, settings, Session{}, nullptr};
                    firstPaintFigures(ctx, path, visits, rounds);
                    exportFigures(opened.db, floor, dir.path(), visits, searchRounds);
                }
                // Start-up is measured on the mixed set at every size.
                if (!oneName) {
                    // A desk user, so that the start-up asks for no administrator's password.
                    UserAccounts accounts(opened.db, QString());
                    if (const auto stored = accounts.setPassword(QStringLiteral("admin"),
                                                                 QStringLiteral("bench-admin"));
                        !stored.ok()) {
                        out() << stored.error.text() << Qt::endl;
                        return 1;
                    }
                    startUpFigures(path, dir.path(), visits, rounds);
                }
                // The gate pass, report and gate figures run once, on the largest mixed set.
                if (largest && !oneName) {
                    gatePassFigures(opened.db, floor, path, rounds);
                    reportFigures(opened.db, floor, dir.path(), messenger, visits, rounds);
                    if (!gateFigures(dir.path(), rounds))
                        return 1;
                }
            }
            // Runs after the scope has closed both connections.
            QSqlDatabase::removeDatabase(name);
            QFile::remove(path);
        }
    }

    // Retention runs in a full run or with --anonymise-only, at the largest size.
    if (!startUpOnly && !csvOnly && !importOnly && !reportOnly && !postgresOnly
        && !anonymiseFigures(dir.path(), *std::max_element(sizes.begin(), sizes.end()), rounds))
        return 1;
    if (!anonymiseOnly && !startUpOnly && !csvOnly && !importOnly && !reportOnly && !postgresOnly
        && !invitationFigures(dir.path(), quick ? 50 : 1000, rounds))
        return 1;
    bool goalsMet = true;
    // The import runs in a full run or with --import-only. Its sizes come from --visits only with
    // --import-only; otherwise they are 2,000 with --quick or 100,000 and 500,000. The goal is
    // checked only when not quick.
    if ((!anonymiseOnly && !startUpOnly && !csvOnly && !reportOnly && !postgresOnly)
        || importOnly) {
        const QString dataDir = argumentAfter(arguments, QStringLiteral("--data"));
        goalsMet =
            importFigures(dataDir.isEmpty() ? QStringLiteral(KEST_BENCH_DATA) : dataDir, dir.path(),
                          importOnly && arguments.contains(QStringLiteral("--visits")) ? sizes
                              : quick ? QList<qint64>{2000}
                                      : QList<qint64>{100000, 500000},
                          rounds, !quick);
    }

    // On Linux ru_maxrss is in KiB, so dividing by 1024 gives MiB.
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    out() << Qt::endl
          << "peak memory of the benchmark process: " << usage.ru_maxrss / 1024 << " MiB"
          << Qt::endl;

    QJsonArray json;
    for (const Figure &figure : figures()) {
        QJsonObject item{{QStringLiteral("figure"), figure.name},
                         {QStringLiteral("unit"), figure.unit},
                         {QStringLiteral("program"), figure.program},
                         {QStringLiteral("goal"), figure.goal}};
        // The floor and ratio are written only for figures that have a floor.
        if (figure.floor > 0) {
            item.insert(QStringLiteral("floor"), figure.floor);
            item.insert(QStringLiteral("ratio"), figure.program / figure.floor);
        }
        json.append(item);
    }
    QJsonObject document{{QStringLiteral("figures"), json},
                         {QStringLiteral("peakMemoryMiB"), double(usage.ru_maxrss) / 1024}};
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Without --json the document goes to standard output after the table.
    if (jsonPath.isEmpty()) {
        out() << Qt::endl << text;
    } else {
        QFile file(jsonPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0) {
            out() << "cannot write " << jsonPath << Qt::endl;
            return 1;
        }
    }
    out().flush();
    // Exits 1 when the import's goal was checked and missed.
    return goalsMet ? 0 : 1;
}
