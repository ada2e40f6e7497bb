#include "data/Schema.h"

#include "data/Connection.h"
#include "data/Database.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace kest {

namespace {

const QString kVersionTable = QStringLiteral("kest_schema");

// Version 1: the desk's tables with their original names. Dates are `date` and times `time`
// (ISO text in SQLite). Texts compare without regard to letter case through lower(), so the
// keys and look-up columns are indexed on lower(column).
const QStringList kVersion1 = {
    QStringLiteral("create table if not exists visitor_information ("
                   "gatepass_num integer, first_name text, middle_name text, last_name text, "
                   "address text, vist_company text, contact_no bigint, emp_id text, purpose text, "
                   "meeting_date date, timein time, timeout time, item1 text, item2 text, "
                   "item3 text, itemquantity integer, exitdate date)"),
    QStringLiteral("create unique index if not exists visitor_information_gatepass_num "
                   "on visitor_information (gatepass_num)"),
    QStringLiteral("create index if not exists visitor_information_first_name "
                   "on visitor_information (lower(first_name))"),
    QStringLiteral("create index if not exists visitor_information_emp_id "
                   "on visitor_information (lower(emp_id))"),
    QStringLiteral("create index if not exists visitor_information_contact_no "
                   "on visitor_information (contact_no)"),
    QStringLiteral("create index if not exists visitor_information_meeting_date "
                   "on visitor_information (meeting_date)"),

    QStringLiteral("create table if not exists empmast ("
                   "emp_id text not null check (emp_id <> ''), first_name text, "
                   "middle_name text, last_name text, dept_code text, mailid text)"),
    QStringLiteral("create unique index if not exists empmast_emp_id on empmast (lower(emp_id))"),
    QStringLiteral("create index if not exists empmast_dept_code on empmast (lower(dept_code))"),

    QStringLiteral("create table if not exists dept_mast ("
                   "dept_code text not null check (dept_code <> ''), dept_name text)"),
    QStringLiteral("create unique index if not exists dept_mast_dept_code "
                   "on dept_mast (lower(dept_code))"),

    QStringLiteral("create table if not exists login (user_name text not null, user_pwd text)"),
    QStringLiteral("create unique index if not exists login_user_name on login (lower(user_name))"),

    QStringLiteral("create table if not exists itemdetail ("
                   "gatepass_no integer, item1 text, item1SrNo text, totNoItem integer)"),
    QStringLiteral("create index if not exists itemdetail_gatepass_no on itemdetail (gatepass_no)"),

    QStringLiteral("create table if not exists scanner_path (path text)"),
    QStringLiteral("create table if not exists web_cam_path (path text)"),
    QStringLiteral("create table if not exists imagelibrary (path text)"),

    QStringLiteral("create table if not exists temp ("
                   "visitor_first_name text, visitor_middle_name text, visitor_last_name text, "
                   "company text, meeting_date date, time_in time, time_out time)"),
    QStringLiteral("create table if not exists temp1 ("
                   "emp_first_name text, emp_middle_name text, emp_last_name text, "
                   "department text, meeting_date date, timein time, timeout time)"),
    QStringLiteral("create table if not exists temp2 ("
                   "pass_no integer, vist_first text, vist_middle text, vist_last text, "
                   "company text, emp_first text, emp_middle text, emp_last text, "
                   "meeting_date date, timein time, timeout time)"),
};

// Version 2: the program's own bookkeeping beside the desk's tables.
// - kest_pass_token: the random token each gate pass issue stores with its number, so that a
//   desk whose connection was lost during the commit can tell whether the pass was stored.
// - kest_login_throttle: failed logins in a row per user name (as typed, lower case), shared by
//   every desk, so that guessing passwords slows down.
// - kest_login_failure: every failed login, with the desk it came from.
const QStringList kVersion2 = {
    QStringLiteral("create table if not exists kest_pass_token ("
                   "issue_token bigint not null, gatepass_num integer not null)"),
    QStringLiteral("create unique index if not exists kest_pass_token_token "
                   "on kest_pass_token (issue_token)"),
    QStringLiteral("create table if not exists kest_login_throttle ("
                   "user_key text not null, failures integer not null, "
                   "last_failure text not null)"),
    QStringLiteral("create unique index if not exists kest_login_throttle_user "
                   "on kest_login_throttle (user_key)"),
    QStringLiteral("create table if not exists kest_login_failure ("
                   "user_name text, failed_at text, desk text, reason text)"),
};

// Version 3: indexes in the order the searches show their rows (meeting date, time in, gate
// pass number) behind the value each search asks for, so a date range is read straight from the
// index and no sort is needed; the same for the earlier visits of a first name and the open
// passes of a day. They replace the single-column indexes they begin with.
const QStringList kVersion3 = {
    QStringLiteral("create index if not exists visitor_information_first_name_date "
                   "on visitor_information (lower(first_name), meeting_date, timein, "
                   "gatepass_num)"),
    QStringLiteral("create index if not exists visitor_information_emp_id_date "
                   "on visitor_information (lower(emp_id), meeting_date, timein, gatepass_num)"),
    QStringLiteral("create index if not exists visitor_information_contact_no_date "
                   "on visitor_information (contact_no, meeting_date, timein, gatepass_num)"),
    QStringLiteral("create index if not exists visitor_information_first_name_pass "
                   "on visitor_information (lower(first_name), gatepass_num)"),
    QStringLiteral("create index if not exists visitor_information_open_passes "
                   "on visitor_information (meeting_date, gatepass_num) where timeout is null"),
    QStringLiteral("drop index if exists visitor_information_first_name"),
    QStringLiteral("drop index if exists visitor_information_emp_id"),
    QStringLiteral("drop index if exists visitor_information_contact_no"),
};

// Each entry brings a database from the version before it to its own number.
const QList<QStringList> kSteps = {kVersion1, kVersion2, kVersion3};

// Any fixed number: the key of the PostgreSQL advisory lock that serialises schema changes.
constexpr qint64 kSchemaLockKey = 0x6b657374; // "kest"

} // namespace

const QList<Schema::Table> &Schema::tables()
{
    static const QList<Table> all = {
        {QStringLiteral("visitor_information"),
         {QStringLiteral("gatepass_num"), QStringLiteral("first_name"),
          QStringLiteral("middle_name"), QStringLiteral("last_name"), QStringLiteral("address"),
          QStringLiteral("vist_company"), QStringLiteral("contact_no"), QStringLiteral("emp_id"),
          QStringLiteral("purpose"), QStringLiteral("meeting_date"), QStringLiteral("timein"),
          QStringLiteral("timeout"), QStringLiteral("item1"), QStringLiteral("item2"),
          QStringLiteral("item3"), QStringLiteral("itemquantity"), QStringLiteral("exitdate")}},
        {QStringLiteral("empmast"),
         {QStringLiteral("emp_id"), QStringLiteral("first_name"), QStringLiteral("middle_name"),
          QStringLiteral("last_name"), QStringLiteral("dept_code"), QStringLiteral("mailid")}},
        {QStringLiteral("dept_mast"), {QStringLiteral("dept_code"), QStringLiteral("dept_name")}},
        {QStringLiteral("login"), {QStringLiteral("user_name"), QStringLiteral("user_pwd")}},
        {QStringLiteral("itemdetail"),
         {QStringLiteral("gatepass_no"), QStringLiteral("item1"), QStringLiteral("item1SrNo"),
          QStringLiteral("totNoItem")}},
        {QStringLiteral("scanner_path"), {QStringLiteral("path")}},
        {QStringLiteral("web_cam_path"), {QStringLiteral("path")}},
        {QStringLiteral("imagelibrary"), {QStringLiteral("path")}},
        {QStringLiteral("temp"),
         {QStringLiteral("visitor_first_name"), QStringLiteral("visitor_middle_name"),
          QStringLiteral("visitor_last_name"), QStringLiteral("company"),
          QStringLiteral("meeting_date"), QStringLiteral("time_in"), QStringLiteral("time_out")}},
        {QStringLiteral("temp1"),
         {QStringLiteral("emp_first_name"), QStringLiteral("emp_middle_name"),
          QStringLiteral("emp_last_name"), QStringLiteral("department"),
          QStringLiteral("meeting_date"), QStringLiteral("timein"), QStringLiteral("timeout")}},
        {QStringLiteral("temp2"),
         {QStringLiteral("pass_no"), QStringLiteral("vist_first"), QStringLiteral("vist_middle"),
          QStringLiteral("vist_last"), QStringLiteral("company"), QStringLiteral("emp_first"),
          QStringLiteral("emp_middle"), QStringLiteral("emp_last"),
          QStringLiteral("meeting_date"), QStringLiteral("timein"), QStringLiteral("timeout")}},
    };
    return all;
}

int Schema::storedVersion(const QSqlDatabase &db)
{
    if (!db.tables().contains(kVersionTable, Qt::CaseInsensitive))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("select max(version) from kest_schema")) || !query.next())
        return 0;
    return query.value(0).toInt();
}

Schema::Outcome Schema::ensure(QSqlDatabase &db)
{
    Outcome outcome;
    const int stored = storedVersion(db);
    outcome.version = stored;
    if (stored > kCurrentVersion) {
        outcome.error = tr("it was written by a newer version of kest (schema %1, "
                           "this program knows %2)")
                            .arg(stored)
                            .arg(kCurrentVersion);
        return outcome;
    }
    if (stored == kCurrentVersion)
        return outcome;

    // Desks starting at once take turns: the first creates or upgrades, the others then find
    // the work done. (SQLite's write lock does the same for a file.)
    Transaction tx(db);
    if (!tx.begin()) {
        outcome.error = tx.error().text();
        return outcome;
    }
    QSqlQuery query(db);
    const auto run = [&](const QString &sql, const QVariantList &values = {}) {
        if (execBound(query, sql, values))
            return true;
        outcome.error = failureOf(query).text() + QStringLiteral(" (") + sql + QLatin1Char(')');
        return false;
    };
    if (Database::backendOf(db) == Backend::PostgreSQL
        && !run(QStringLiteral("select pg_advisory_xact_lock(?)"), {kSchemaLockKey}))
        return outcome;
    const int current = storedVersion(db);
    if (current == kCurrentVersion) {
        outcome.version = current;
        return outcome;
    }
    if (current > kCurrentVersion) {
        outcome.error = QStringLiteral("it was written by a newer version of kest (schema %1, "
                                       "this program knows %2)")
                            .arg(current)
                            .arg(kCurrentVersion);
        return outcome;
    }
    if (!run(QStringLiteral("create table if not exists kest_schema (version integer not null)")))
        return outcome;
    for (int version = current + 1; version <= kCurrentVersion; ++version) {
        for (const QString &statement : kSteps.at(version - 1)) {
            if (!run(statement))
                return outcome;
        }
    }
    if (!run(QStringLiteral("delete from kest_schema"))
        || !run(QStringLiteral("insert into kest_schema (version) values (?)"), {kCurrentVersion}))
        return outcome;
    if (!tx.commit()) {
        outcome.error = tx.error().text();
        return outcome;
    }
    outcome.version = kCurrentVersion;
    return outcome;
}

} // namespace kest
