#include "data/Schema.h"

#include "data/Connection.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace kest {

namespace {

using Type = Schema::Type;
using Rule = Schema::Rule;
using Owner = Schema::Owner;

// The one place where the backends differ in what a table is made of. Today both take the same
// names: SQLite gives them its type affinities (integer and bigint: INTEGER, date and time:
// NUMERIC, holding ISO text), PostgreSQL stores real dates and times.
struct TypeName
{
    Type type;
    QLatin1String sqlite;
    QLatin1String postgres;
};
constexpr TypeName kTypeNames[] = {
    {Type::Integer, QLatin1String("integer"), QLatin1String("integer")},
    {Type::BigInt, QLatin1String("bigint"), QLatin1String("bigint")},
    {Type::Text, QLatin1String("text"), QLatin1String("text")},
    {Type::Date, QLatin1String("date"), QLatin1String("date")},
    {Type::Time, QLatin1String("time"), QLatin1String("time")},
};

QString typeName(Type type, Backend backend)
{
    for (const TypeName &name : kTypeNames) {
        if (name.type == type)
            return backend == Backend::PostgreSQL ? name.postgres : name.sqlite;
    }
    return {};
}

Schema::Column column(const char *name, Type type, Rule rule = Rule::None)
{
    return {QString::fromLatin1(name), type, rule};
}

// A column whose type version `since` changed from `earlier`.
Schema::Column retyped(Schema::Column column, int since, Type earlier)
{
    column.typeSince = since;
    column.earlierType = earlier;
    return column;
}

QStringList names(std::initializer_list<const char *> list)
{
    QStringList all;
    for (const char *name : list)
        all << QString::fromLatin1(name);
    return all;
}

// Texts compare without regard to letter case through lower(), so the keys and look-up
// columns are indexed on lower(column).
Schema::Index index(const char *name, std::initializer_list<const char *> columns,
                    bool unique = false, bool ignoreCase = false)
{
    return {QString::fromLatin1(name), names(columns), unique, ignoreCase, 1};
}

// A column a later version adds to a table made before it.
Schema::Column addedColumn(Schema::Column column, int since)
{
    column.since = since;
    return column;
}

// An index of version 1 that a later version replaced.
Schema::Index replaced(Schema::Index index, int until)
{
    index.until = until;
    return index;
}

// An index added by a later version.
Schema::Index added(Schema::Index index, int since, const char *where = nullptr)
{
    index.since = since;
    if (where)
        index.where = QString::fromLatin1(where);
    return index;
}

constexpr bool kUnique = true;
constexpr bool kIgnoreCase = true;

// Version 1: the desk's tables with their original names. Dates are `date` and times `time`.
// Version 2: the program's own bookkeeping beside the desk's tables:
// - kest_pass_token: the random token each gate pass issue stores with its number, so that a
//   desk whose connection was lost during the commit can tell whether the pass was stored.
// - kest_login_throttle: failed logins in a row per user name (as typed, lower case), shared by
//   every desk, so that guessing passwords slows down.
// - kest_login_failure: every failed login, with the desk it came from.
// Version 5: kest_secret: secrets the desks share, generated once by the first desk and never
//   shown: the key of the check value in the code printed on every gate pass.
// - kest_item_cleared: items left on site at a time out, cleared later (returned at a later
//   scan of the pass, or cleared by the administrator): which, by whom and when.
// - kest_pass_closed_by_desk: passes still open at the desk's end of day (a setting, off
//   unless set), marked with when; a mark of its own, never a time out the visitor did not
//   make, listed for review the next morning.
// Version 6: kest_audit: the audit trail, one entry per change of the desk's data or of who may
//   use it, appended in the change's own transaction and never changed: each entry holds the
//   hash of its content and of the entry before it (AuditTrail).
// Version 7: what the pass register, void, reprint, retention and the watch list keep:
// - kest_pass_void: a voided pass (it stays stored): when, by whom, why.
// - kest_pass_print: every slip printed or saved for a pass; copy 0 is the first, copy n the
//   n-th reprint, marked "COPY n" on its slip.
// - kest_pass_imported: a visit the import stored under a new gate pass number, with the
//   number it had in the old desk's file.
// - kest_watch_list: visitors the desk is warned about (level "warn") or may not let in
//   without the administrator (level "refuse"), until an optional date.
// - kest_site_setting: settings every desk shares (the retention of visits, in days).
// Version 8: kest_expected_visit: visitors announced ahead of their day (at the desk, from a
//   file, or later from a host's calendar invitation), each with the host employee, the day
//   and an optional time window, its state (expected, arrived with the pass issued to it,
//   cancelled, no-show once its day is over) and a random invitation code. A calendar event's
//   UID and SEQUENCE are kept, so a later update or cancellation of the event finds its visits.
// Version 9: kest_expected_visit.address: the visitor's address, when the announcement gives
//   it, for the entry panel's Address field at arrival.
// Version 10: kest_provisional_pass: a pass a desk issued from its own journal while no server
//   answered, under a provisional number "P-<desk>-<n>", and the real number it got when the
//   desk sent its journal; the provisional number is unique, so a journal sent twice stores
//   each pair once.
// A later version declares its new tables, columns and indexes with `since` set to it.
QList<Schema::Declaration> declareTables()
{
    using T = Type;
    const auto table = [](const char *name, QList<Schema::Column> columns,
                          QList<Schema::Index> indexes = {}, Owner owner = Owner::Desk,
                          int since = 1) {
        return Schema::Declaration{QString::fromLatin1(name), std::move(columns),
                                   std::move(indexes), owner, since};
    };
    const auto bookkeeping = [&](const char *name, QList<Schema::Column> columns,
                                 QList<Schema::Index> indexes = {}) {
        return table(name, std::move(columns), std::move(indexes), Owner::Program, 2);
    };
    return {
        table(
            "visitor_information",
            {column("gatepass_num", T::Integer), column("first_name", T::Text),
             column("middle_name", T::Text), column("last_name", T::Text),
             column("address", T::Text), column("vist_company", T::Text),
             // Version 4: telephone numbers are digit texts, so a leading zero is kept.
             retyped(column("contact_no", T::Text), 4, T::BigInt), column("emp_id", T::Text),
             column("purpose", T::Text), column("meeting_date", T::Date), column("timein", T::Time),
             column("timeout", T::Time), column("item1", T::Text), column("item2", T::Text),
             column("item3", T::Text), column("itemquantity", T::Integer),
             column("exitdate", T::Date)},
            {index("visitor_information_gatepass_num", {"gatepass_num"}, kUnique),
             replaced(index("visitor_information_first_name", {"first_name"}, false, kIgnoreCase),
                      3),
             replaced(index("visitor_information_emp_id", {"emp_id"}, false, kIgnoreCase), 3),
             replaced(index("visitor_information_contact_no", {"contact_no"}), 3),
             index("visitor_information_meeting_date", {"meeting_date"}),
             // Version 3: indexes in the order the searches show their rows (meeting date,
             // time in, gate pass number) behind the value each search asks for, so a date
             // range is read straight from the index and no sort is needed; the same for the
             // earlier visits of a first name and the open passes of a day. They replace the
             // single-column indexes they begin with.
             added(index("visitor_information_first_name_date",
                         {"first_name", "meeting_date", "timein", "gatepass_num"}, false,
                         kIgnoreCase),
                   3),
             added(index("visitor_information_emp_id_date",
                         {"emp_id", "meeting_date", "timein", "gatepass_num"}, false, kIgnoreCase),
                   3),
             added(index("visitor_information_contact_no_date",
                         {"contact_no", "meeting_date", "timein", "gatepass_num"}),
                   3),
             added(index("visitor_information_first_name_pass", {"first_name", "gatepass_num"},
                         false, kIgnoreCase),
                   3),
             added(index("visitor_information_open_passes", {"meeting_date", "gatepass_num"}), 3,
                   "timeout is null")}),
        table("empmast",
              {column("emp_id", T::Text, Rule::NotEmpty), column("first_name", T::Text),
               column("middle_name", T::Text), column("last_name", T::Text),
               column("dept_code", T::Text), column("mailid", T::Text)},
              {index("empmast_emp_id", {"emp_id"}, kUnique, kIgnoreCase),
               index("empmast_dept_code", {"dept_code"}, false, kIgnoreCase)}),
        table("dept_mast",
              {column("dept_code", T::Text, Rule::NotEmpty), column("dept_name", T::Text)},
              {index("dept_mast_dept_code", {"dept_code"}, kUnique, kIgnoreCase)}),
        table("login", {column("user_name", T::Text, Rule::NotNull), column("user_pwd", T::Text)},
              {index("login_user_name", {"user_name"}, kUnique, kIgnoreCase)}),
        table("itemdetail",
              {column("gatepass_no", T::Integer), column("item1", T::Text),
               column("item1SrNo", T::Text), column("totNoItem", T::Integer)},
              {index("itemdetail_gatepass_no", {"gatepass_no"})}),
        table("scanner_path", {column("path", T::Text)}),
        table("web_cam_path", {column("path", T::Text)}),
        table("imagelibrary", {column("path", T::Text)}),
        table("temp",
              {column("visitor_first_name", T::Text), column("visitor_middle_name", T::Text),
               column("visitor_last_name", T::Text), column("company", T::Text),
               column("meeting_date", T::Date), column("time_in", T::Time),
               column("time_out", T::Time)}),
        table("temp1",
              {column("emp_first_name", T::Text), column("emp_middle_name", T::Text),
               column("emp_last_name", T::Text), column("department", T::Text),
               column("meeting_date", T::Date), column("timein", T::Time),
               column("timeout", T::Time)}),
        table("temp2",
              {column("pass_no", T::Integer), column("vist_first", T::Text),
               column("vist_middle", T::Text), column("vist_last", T::Text),
               column("company", T::Text), column("emp_first", T::Text),
               column("emp_middle", T::Text), column("emp_last", T::Text),
               column("meeting_date", T::Date), column("timein", T::Time),
               column("timeout", T::Time)}),

        bookkeeping("kest_pass_token",
                    {column("issue_token", T::BigInt, Rule::NotNull),
                     column("gatepass_num", T::Integer, Rule::NotNull)},
                    {index("kest_pass_token_token", {"issue_token"}, kUnique)}),
        bookkeeping("kest_login_throttle",
                    {column("user_key", T::Text, Rule::NotNull),
                     column("failures", T::Integer, Rule::NotNull),
                     column("last_failure", T::Text, Rule::NotNull)},
                    {index("kest_login_throttle_user", {"user_key"}, kUnique)}),
        bookkeeping("kest_login_failure",
                    {column("user_name", T::Text), column("failed_at", T::Text),
                     column("desk", T::Text), column("reason", T::Text)}),
        table("kest_secret",
              {column("name", T::Text, Rule::NotEmpty), column("value", T::Text, Rule::NotEmpty)},
              {index("kest_secret_name", {"name"}, kUnique)}, Owner::Program, 5),
        table("kest_item_cleared",
              {column("gatepass_no", T::Integer, Rule::NotNull), column("item1", T::Text),
               column("item1SrNo", T::Text), column("cleared_by", T::Text),
               column("cleared_on", T::Date), column("cleared_at", T::Time)},
              {index("kest_item_cleared_pass", {"gatepass_no"})}, Owner::Program, 5),
        table("kest_pass_closed_by_desk",
              {column("gatepass_num", T::Integer, Rule::NotNull), column("closed_on", T::Date),
               column("closed_at", T::Time)},
              {index("kest_pass_closed_by_desk_pass", {"gatepass_num"}, kUnique)}, Owner::Program,
              5),
        table("kest_audit",
              {column("seq", T::BigInt, Rule::NotNull),
               column("recorded_at", T::Text, Rule::NotNull), column("desk", T::Text),
               column("user_name", T::Text), column("action", T::Text, Rule::NotEmpty),
               column("subject", T::Text), column("details", T::Text),
               column("prev_hash", T::Text, Rule::NotNull),
               column("entry_hash", T::Text, Rule::NotNull)},
              {index("kest_audit_seq", {"seq"}, kUnique),
               // Version 7: a pass's entries found by its number (who issued it, the register).
               added(index("kest_audit_subject", {"subject", "action", "seq"}), 7)},
              Owner::Program, 6),
        table("kest_pass_void",
              {column("gatepass_num", T::Integer, Rule::NotNull), column("voided_on", T::Date),
               column("voided_at", T::Time), column("voided_by", T::Text),
               column("reason", T::Text, Rule::NotEmpty)},
              {index("kest_pass_void_pass", {"gatepass_num"}, kUnique)}, Owner::Program, 7),
        table("kest_pass_print",
              {column("gatepass_num", T::Integer, Rule::NotNull),
               column("copy_no", T::Integer, Rule::NotNull), column("printed_on", T::Date),
               column("printed_at", T::Time), column("desk", T::Text), column("user_name", T::Text),
               column("medium", T::Text)},
              {index("kest_pass_print_pass", {"gatepass_num", "copy_no"})}, Owner::Program, 7),
        table("kest_pass_imported",
              {column("gatepass_num", T::Integer, Rule::NotNull), column("legacy_number", T::Text),
               column("imported_on", T::Date)},
              {index("kest_pass_imported_pass", {"gatepass_num"}, kUnique)}, Owner::Program, 7),
        table("kest_watch_list",
              {column("entry_id", T::Integer, Rule::NotNull), column("first_name", T::Text),
               column("last_name", T::Text), column("company", T::Text), column("note", T::Text),
               column("level", T::Text, Rule::NotEmpty), column("until_date", T::Date),
               column("added_by", T::Text), column("added_on", T::Date)},
              {index("kest_watch_list_id", {"entry_id"}, kUnique)}, Owner::Program, 7),
        table("kest_site_setting",
              {column("name", T::Text, Rule::NotEmpty), column("value", T::Text)},
              {index("kest_site_setting_name", {"name"}, kUnique)}, Owner::Program, 7),
        table("kest_expected_visit",
              {column("visit_id", T::Integer, Rule::NotNull),
               column("first_name", T::Text),
               column("middle_name", T::Text),
               column("last_name", T::Text),
               column("vist_company", T::Text),
               column("contact_no", T::Text),
               column("mailid", T::Text),
               column("emp_id", T::Text),
               column("purpose", T::Text),
               column("expected_on", T::Date, Rule::NotNull),
               column("from_time", T::Time),
               column("until_time", T::Time),
               column("items", T::Text),
               column("announced_by", T::Text),
               column("announced_on", T::Date),
               column("source", T::Text, Rule::NotEmpty),
               column("state", T::Text, Rule::NotEmpty),
               column("gatepass_num", T::Integer),
               column("invitation_code", T::Text, Rule::NotEmpty),
               column("note", T::Text),
               column("calendar_uid", T::Text),
               column("calendar_sequence", T::Integer),
               addedColumn(column("address", T::Text), 9)},
              {index("kest_expected_visit_id", {"visit_id"}, kUnique),
               index("kest_expected_visit_code", {"invitation_code"}, kUnique),
               // A day's visits in the order the desk lists them.
               index("kest_expected_visit_day", {"expected_on", "from_time", "visit_id"}),
               index("kest_expected_visit_event", {"calendar_uid", "expected_on"})},
              Owner::Program, 8),
        table("kest_provisional_pass",
              {column("provisional_num", T::Text, Rule::NotEmpty),
               column("gatepass_num", T::Integer, Rule::NotNull), column("desk", T::Text),
               column("issued_on", T::Date), column("issued_at", T::Time),
               column("synced_on", T::Date), column("synced_at", T::Time)},
              {index("kest_provisional_pass_num", {"provisional_num"}, kUnique),
               index("kest_provisional_pass_pass", {"gatepass_num"}, kUnique)},
              Owner::Program, 10),
    };
}

// Statements of one backend that a version adds beyond tables and indexes.
struct BackendStatement
{
    int since;
    Backend backend;
    QLatin1String sql;
};
constexpr BackendStatement kBackendStatements[] = {
    // The audit trail is append-only on the server itself: no UPDATE, DELETE or TRUNCATE
    // reaches it, whichever program asks.
    {6, Backend::PostgreSQL,
     QLatin1String("create or replace function kest_audit_refuse_change() returns trigger "
                   "language plpgsql as $$ begin raise exception "
                   "'kest_audit: audit entries are never changed or deleted'; end $$")},
    // Dropped first, so a step run again over a table that has them makes them anew.
    {6, Backend::PostgreSQL,
     QLatin1String("drop trigger if exists kest_audit_append_only on kest_audit")},
    {6, Backend::PostgreSQL,
     QLatin1String("drop trigger if exists kest_audit_no_truncate on kest_audit")},
    {6, Backend::PostgreSQL,
     QLatin1String("create trigger kest_audit_append_only before update or delete on kest_audit "
                   "for each row execute function kest_audit_refuse_change()")},
    {6, Backend::PostgreSQL,
     QLatin1String("create trigger kest_audit_no_truncate before truncate on kest_audit "
                   "for each statement execute function kest_audit_refuse_change()")},
};

// The stored version, outside the steps: it is there before the first one runs.
const Schema::Declaration kVersionTable = {QStringLiteral("kest_schema"),
                                           {column("version", Type::Integer, Rule::NotNull)},
                                           {},
                                           Owner::Program,
                                           0};

QString columnDefinition(const Schema::Column &column, Backend backend, int version)
{
    QString definition = column.name + QLatin1Char(' ') + typeName(column.typeAt(version), backend);
    switch (column.rule) {
    case Rule::None:
        break;
    case Rule::NotNull:
        definition += QLatin1String(" not null");
        break;
    case Rule::NotEmpty:
        definition += QLatin1String(" not null check (%1 <> '')").arg(column.name);
        break;
    }
    return definition;
}

// The table as version `version` has it, under `name` (its own name when empty).
QString createTable(const Schema::Declaration &table, Backend backend, int version,
                    const QString &name = QString())
{
    QStringList columns;
    for (const Schema::Column &column : table.columns) {
        if (column.since <= version)
            columns << columnDefinition(column, backend, version);
    }
    return QLatin1String("create table if not exists %1 (%2)")
        .arg(name.isEmpty() ? table.name : name, columns.join(QLatin1String(", ")));
}

QString createIndex(const QString &table, const Schema::Index &index)
{
    QStringList keys;
    for (const QString &column : index.columns) {
        const bool lowered = index.ignoreCase && keys.isEmpty();
        keys << (lowered ? QLatin1String("lower(%1)").arg(column) : column);
    }
    QString statement = QLatin1String("create %1index if not exists %2 on %3 (%4)")
                            .arg(index.unique ? QLatin1String("unique ") : QLatin1String(),
                                 index.name, table, keys.join(QLatin1String(", ")));
    if (!index.where.isEmpty())
        statement += QLatin1String(" where ") + index.where;
    return statement;
}

bool indexAliveAt(const Schema::Declaration &table, const Schema::Index &index, int version)
{
    return std::max(index.since, table.since) <= version
        && (index.until == 0 || index.until > version);
}

// A stored value of a retyped column, written in its new type. Numbers that become texts
// (telephone numbers) keep their digits and never gain a decimal part: older SQLite files may
// hold a whole number as a real, which becomes the digits of that whole number.
QString convertedValue(const Schema::Column &column, Backend backend)
{
    const QString type = typeName(column.type, backend);
    if (backend == Backend::PostgreSQL)
        return QStringLiteral("%1::%2").arg(column.name, type);
    const bool numberToText = column.type == Type::Text
        && (column.earlierType == Type::Integer || column.earlierType == Type::BigInt);
    if (numberToText)
        return QStringLiteral("case when typeof(%1) = 'real' and %1 = cast(%1 as integer) "
                              "then cast(cast(%1 as integer) as text) else cast(%1 as text) end")
            .arg(column.name);
    return QStringLiteral("cast(%1 as %2)").arg(column.name, type);
}

// The statements that change the type of the columns that version `version` retypes in a table
// made before it. PostgreSQL alters the columns in place (and rebuilds their indexes itself).
// SQLite cannot change a column's type: the table is made anew beside the old one, every row
// is copied under its own row id, the old table goes and the new one takes its name and its
// indexes. The schema's transaction holds it all: a failure leaves the old table as it was.
QStringList retypeStatements(const Schema::Declaration &table, int version, Backend backend)
{
    QList<const Schema::Column *> retyped;
    for (const Schema::Column &column : table.columns) {
        if (column.typeSince == version)
            retyped << &column;
    }
    if (retyped.isEmpty() || table.since >= version)
        return {};
    QStringList statements;
    if (backend == Backend::PostgreSQL) {
        for (const Schema::Column *column : std::as_const(retyped))
            statements << QLatin1String("alter table %1 alter column %2 type %3 using %4")
                              .arg(table.name, column->name, typeName(column->type, backend),
                                   convertedValue(*column, backend));
        return statements;
    }
    const QString rebuilt = QLatin1String("kest_rebuild_") + table.name;
    QStringList names;
    QStringList values;
    for (const Schema::Column &column : table.columns) {
        if (column.since > version)
            continue;
        names << column.name;
        values << (column.typeSince == version ? convertedValue(column, backend) : column.name);
    }
    statements << QLatin1String("drop table if exists %1").arg(rebuilt)
               << createTable(table, backend, version, rebuilt)
               << QLatin1String("insert into %1 (rowid, %2) select rowid, %3 from %4")
                      .arg(rebuilt, names.join(QLatin1String(", ")),
                           values.join(QLatin1String(", ")), table.name)
               << QLatin1String("drop table %1").arg(table.name)
               << QLatin1String("alter table %1 rename to %2").arg(rebuilt, table.name);
    for (const Schema::Index &index : table.indexes) {
        if (indexAliveAt(table, index, version))
            statements << createIndex(table.name, index);
    }
    return statements;
}

QString newerVersionError(int stored)
{
    return QStringLiteral("it was written by a newer version of kest (schema %1, this program "
                          "knows %2)")
        .arg(stored)
        .arg(Schema::kCurrentVersion);
}

// Any fixed number: the key of the PostgreSQL advisory lock that serialises schema changes.
constexpr qint64 kSchemaLockKey = 0x6b657374; // "kest"

} // namespace

const QList<Schema::Declaration> &Schema::declarations()
{
    static const QList<Declaration> all = declareTables();
    return all;
}

QStringList Schema::stepStatements(int version, Backend backend)
{
    QStringList statements;
    for (const Declaration &table : declarations()) {
        if (table.since == version)
            statements << createTable(table, backend, version);
        statements << retypeStatements(table, version, backend);
        for (const Index &index : table.indexes) {
            // An index comes with its table, or in the later version that adds it.
            if (std::max(index.since, table.since) == version)
                statements << createIndex(table.name, index);
            if (index.until == version)
                statements << QLatin1String("drop index if exists %1").arg(index.name);
        }
    }
    for (const BackendStatement &statement : kBackendStatements) {
        if (statement.since == version && statement.backend == backend)
            statements << QString(statement.sql);
    }
    return statements;
}

QStringList Schema::tableAt(const QString &name, int version, Backend backend)
{
    QStringList statements;
    for (const Declaration &table : declarations()) {
        if (table.name != name || table.since > version)
            continue;
        statements << createTable(table, backend, version);
        for (const Index &index : table.indexes) {
            if (indexAliveAt(table, index, version))
                statements << createIndex(table.name, index);
        }
    }
    return statements;
}

const QList<Schema::Table> &Schema::tables()
{
    static const QList<Table> all = [] {
        QList<Table> desk;
        for (const Declaration &table : declarations()) {
            if (table.owner != Owner::Desk)
                continue;
            QStringList columns;
            for (const Column &column : table.columns)
                columns << column.name;
            desk.append({table.name, columns});
        }
        return desk;
    }();
    return all;
}

int Schema::storedVersion(const QSqlDatabase &db)
{
    if (!db.tables().contains(kVersionTable.name, Qt::CaseInsensitive))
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
        outcome.error = newerVersionError(stored);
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
    const Backend backend = Database::backendOf(db);
    QSqlQuery query(db);
    const auto run = [&](const QString &sql, const QVariantList &values = {}) {
        if (execBound(query, sql, values))
            return true;
        outcome.error = failureOf(query).text() + QStringLiteral(" (") + sql + QLatin1Char(')');
        return false;
    };
    if (backend == Backend::PostgreSQL
        && !run(QStringLiteral("select pg_advisory_xact_lock(?)"), {kSchemaLockKey}))
        return outcome;
    const int current = storedVersion(db);
    if (current == kCurrentVersion) {
        outcome.version = current;
        return outcome;
    }
    if (current > kCurrentVersion) {
        outcome.error = newerVersionError(current);
        return outcome;
    }
    if (!run(createTable(kVersionTable, backend, kCurrentVersion)))
        return outcome;
    for (int version = current + 1; version <= kCurrentVersion; ++version) {
        const QStringList statements = stepStatements(version, backend);
        for (const QString &statement : statements) {
            if (!run(statement))
                return outcome;
        }
        // Both backends add a column in place (the rows stored hold NULL in it); a table that
        // has it already (a step run again) is left as it is.
        for (const Declaration &table : declarations()) {
            for (const Column &column : table.columns) {
                if (column.since != version || table.since >= version
                    || db.record(table.name).contains(column.name))
                    continue;
                if (!run(QLatin1String("alter table %1 add column %2")
                             .arg(table.name, columnDefinition(column, backend, version))))
                    return outcome;
            }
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
