// "Gate Pass" without a screen: the checks in their order with the field each names, the
// visit dated from one reading of the clock, the slip of the stored pass.
#include "VisitorFixtures.h"
#include "desk/Clock.h"
#include "support/TestDesk.h"
#include "visitors/GatePassIssue.h"
#include "visitors/PassCode.h"
#include "visitors/VisitorEntryPanel.h"

#include <QtTest>

using namespace kest;
using namespace kest::test;

// Registers VisitField with Qt's meta-type system, so the data tables can hold it as a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(kest::VisitField)

namespace {

// A clock that moves on a second each time it is read.
class TickingClock final : public Clock
{
public:
    // The first reading returns start exactly, and each later reading is one second after the one
    // before.
    explicit TickingClock(QDateTime start)
        : m_next(std::move(start))
    {
    }
    // Returns the stored time and then moves it on a second. With a start of 23:59:59 on 2 March,
    // a first reading gives 2 March 23:59:59 and a second gives 3 March 00:00:00, so code that
    // reads the date and the time separately would store a mismatched pair.
    QDateTime now() const override
    {
        const QDateTime reading = m_next;
        m_next = m_next.addSecs(1);
        return reading;
    }

private:
    // Mutable because Clock::now() is const, yet every reading has to advance the time.
    mutable QDateTime m_next;
};

// The valid entry with some fields changed, each named as its member is.
VisitForm validFormWith(const QList<std::pair<QString, QString>> &changes)
{
    // The tests treat this fixture entry as one that passes every check, so any refusal comes only
    // from the fields changed below.
    VisitForm form = validVisitForm();
    // Maps each member name to a pointer into the local form. The pointers stay valid because form
    // lives until the copy is returned. A name must be one of these keys.
    const QHash<QString, QString *> fields = {
        {QStringLiteral("firstName"), &form.firstName},
        {QStringLiteral("lastName"), &form.lastName},
        {QStringLiteral("middleName"), &form.middleName},
        {QStringLiteral("company"), &form.company},
        {QStringLiteral("telephone"), &form.telephone},
        {QStringLiteral("address"), &form.address},
        {QStringLiteral("cardNumber"), &form.cardNumber},
        {QStringLiteral("purpose"), &form.purpose},
        {QStringLiteral("employeeFirstName"), &form.employeeFirstName},
        {QStringLiteral("employeeLastName"), &form.employeeLastName},
        {QStringLiteral("email"), &form.email},
        {QStringLiteral("departmentName"), &form.departmentName}};
    // Changes are applied in list order, so a later change to the same member overwrites an
    // earlier one.
    for (const auto &[name, value] : changes)
        *fields.value(name) = value;
    return form;
}

} // namespace

// Each slot with a matching _data slot runs once for every row that _data adds. The VisitField
// columns rely on the meta-type declared above.
class GatePassIssueTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failedCheckNamesItsField_data();
    void failedCheckNamesItsField();
    void earlierOfTwoFailingChecksIsShown_data();
    void earlierOfTwoFailingChecksIsShown();
    void valuesAtTheLimitAreAccepted_data();
    void valuesAtTheLimitAreAccepted();
    void issuedPassGivesTheSlipOfTheStoredRow();
    void openPassOfTheSameVisitorIsFound_data();
    void openPassOfTheSameVisitorIsFound();
    void dateAndTimeComeFromOneReadingAtMidnight();
    void pastedControlCharactersAreRefused_data();
    void pastedControlCharactersAreRefused();
    void itemsAreStoredAndListedOnTheSlip_data();
    void itemsAreStoredAndListedOnTheSlip();
    void printedSlipPutsItsItemsOnTheVisit_data();
    void printedSlipPutsItsItemsOnTheVisit();
};

// Each row changes one member, or two members joined by '+', to a failing value. It gives the
// VisitField the refusal must name and the panel message for that check.
void GatePassIssueTest::failedCheckNamesItsField_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("value");
    QTest::addColumn<VisitField>("field");
    QTest::addColumn<QString>("message");
    // Turns the Latin-1 literals into QString columns in the order change, value, field, message,
    // so each row fits on one call.
    const auto row = [](const char *name, const char *change, const QString &value,
                        VisitField field, const char *message) {
        QTest::newRow(name) << QString::fromLatin1(change) << value << field
                            << QString::fromLatin1(message);
    };
    // Empty, all-blank and all-digit first names are each refused, so blanks do not count as a
    // name.
    row("first name empty", "firstName", QString(), VisitField::FirstName,
        "Fill the Visitor first name of 1-25 char alphabets only!");
    row("first name of blanks", "firstName", QStringLiteral("   "), VisitField::FirstName,
        "Fill the Visitor first name of 1-25 char alphabets only!");
    row("first name numeric", "firstName", QStringLiteral("123"), VisitField::FirstName,
        "Fill the Visitor first name of 1-25 char alphabets only!");
    row("last name empty", "lastName", QString(), VisitField::LastName,
        "Enter the Visitor last name of 1-25 char alphabets only!");
    row("last name numeric", "lastName", QStringLiteral("45"), VisitField::LastName,
        "Enter the Visitor last name of 1-25 char alphabets only!");
    // 26 characters is one past the 25 in the message. The accepted limit itself is covered in
    // valuesAtTheLimitAreAccepted.
    row("last name of 26", "lastName", QString(26, QLatin1Char('m')), VisitField::LastName,
        "Enter the Visitor last name of 1-25 char alphabets only!");
    row("middle name numeric", "middleName", QStringLiteral("12"), VisitField::MiddleName,
        "Enter middle name in alphabets only");
    // 51 characters, one past the 50 the message names.
    row("company of 51", "company", QString(51, QLatin1Char('c')), VisitField::Company,
        "Enter the Visitor's company name  of 1-50 char aplhabets only!");
    row("company empty", "company", QString(), VisitField::Company,
        "Enter the Visitor's company name  of 1-50 char aplhabets only!");
    row("company numeric", "company", QStringLiteral("2024"), VisitField::Company,
        "Enter the Visitor's company name  of 1-50 char aplhabets only!");
    row("telephone empty", "telephone", QString(), VisitField::Telephone,
        "Enter Telephone number with Std code of 15 digits");
    row("telephone not a number", "telephone", QStringLiteral("98-45"), VisitField::Telephone,
        "Enter Telephone number with Std code of 15 digits");
    // 16 digits, one past the 15 the message names.
    row("telephone of 16 digits", "telephone", QString(16, QLatin1Char('9')), VisitField::Telephone,
        "Enter Telephone number with Std code of 15 digits");
    // 61 characters, one past the 60 the message names. The rows below show that an address of
    // digits only is refused too.
    row("address of 61", "address", QString(61, QLatin1Char('a')), VisitField::Address,
        "Enter address between 1-60 char");
    row("address empty", "address", QString(), VisitField::Address,
        "Enter address between 1-60 char");
    row("address numeric", "address", QStringLiteral("42"), VisitField::Address,
        "Enter address between 1-60 char");
    // A card number holding a letter is refused with the same message as an empty one.
    row("card A1", "cardNumber", QStringLiteral("A1"), VisitField::CardNumber,
        "Please Enter a Valid Visitor Card Number!");
    row("card empty", "cardNumber", QString(), VisitField::CardNumber,
        "Please Enter a Valid Visitor Card Number!");
    // Each empty selection is refused under its own field, in the order the checks run.
    row("no purpose", "purpose", QString(), VisitField::Purpose, "Select the Visitor purpose!");
    row("no employee first name", "employeeFirstName", QString(), VisitField::EmployeeFirstName,
        "Select the Employee first name!");
    row("no employee last name", "employeeLastName", QString(), VisitField::EmployeeLastName,
        "Select the Employee last name!");
    row("no mail", "email", QString(), VisitField::Email, "Select the E-Mail Id!");
    row("no department", "departmentName", QString(), VisitField::Department,
        "Select the Employee Department!");
    // Three mail-shape rows follow: no @, no dot after the @, and two @. All are refused with the
    // shape message, which differs from the "no mail" message above.
    row("mail without @", "email", QStringLiteral("ravi.example.com"), VisitField::Email,
        "Select the Correct Mail ID!");
    row("mail without a dot after @", "email", QStringLiteral("ravi.nair@example"),
        VisitField::Email, "Select the Correct Mail ID!");
    row("mail with two @", "email", QStringLiteral("ravi@nair@example.com"), VisitField::Email,
        "Select the Correct Mail ID!");
    row("mail shorter than 6", "email", QStringLiteral("a@b.c"), VisitField::Email,
        "Select the Correct Mail ID!");
    // Two failing fields: the earlier check's message shows.
    row("company and mail both wrong", "company+email", QString(), VisitField::Company,
        "Enter the Visitor's company name  of 1-50 char aplhabets only!");
}

// Runs the whole issue path, not only the checks, to prove that a refusal names its field and
// stores nothing.
void GatePassIssueTest::failedCheckNamesItsField()
{
    QFETCH(QString, change);
    QFETCH(QString, value);
    QFETCH(VisitField, field);
    QFETCH(QString, message);
    TestDesk desk;
    QList<std::pair<QString, QString>> changes;
    // Every name split from change gets the same value. "company+email" therefore empties both,
    // and the company refusal wins because its check runs first.
    for (const QString &name : change.split(QLatin1Char('+')))
        changes.append({name, value});
    const VisitForm form = validFormWith(changes);
    // Built on the test desk's own database, clock and session, so the row count below reads the
    // same database.
    GatePassIssue issue(desk.ctx.db, desk.clock, desk.ctx.session);
    const GatePassIssue::Result result = issue.issue(form);
    // refused() must hold and ok() must not: a refusal is a failed result, not an empty success.
    QVERIFY(result.refused());
    QCOMPARE(result.refusal->field, field);
    // The entry panel's words for the check, limits filled in from the constants.
    QCOMPARE(VisitorEntryPanel::checkMessage(result.refusal->check), message);
    QVERIFY(!result.ok());
    // No row is written, so the checks run before any insert.
    QCOMPARE(
        desk.database.scalar(QStringLiteral("select count(*) from visitor_information")).toInt(),
        0);
}

// The rows are listed in the order the checks run. Each row pairs one check with the next one,
// both failing, and names the earlier check's field as the winner.
void GatePassIssueTest::earlierOfTwoFailingChecksIsShown_data()
{
    // Each pair of neighbouring checks, both failing: the earlier one's message shows.
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<QString>("earlierValue");
    QTest::addColumn<QString>("later");
    QTest::addColumn<QString>("laterValue");
    QTest::addColumn<VisitField>("field");
    const auto pair = [](const char *name, const char *earlier, const char *earlierValue,
                         const char *later, const char *laterValue, VisitField field) {
        QTest::newRow(name) << QString::fromLatin1(earlier) << QString::fromLatin1(earlierValue)
                            << QString::fromLatin1(later) << QString::fromLatin1(laterValue)
                            << field;
    };
    pair("first name, last name", "firstName", "", "lastName", "", VisitField::FirstName);
    pair("last name, middle name", "lastName", "", "middleName", "12", VisitField::LastName);
    pair("middle name, company", "middleName", "12", "company", "", VisitField::MiddleName);
    pair("company, telephone", "company", "", "telephone", "", VisitField::Company);
    pair("telephone, address", "telephone", "", "address", "", VisitField::Telephone);
    pair("address, card number", "address", "", "cardNumber", "", VisitField::Address);
    pair("card number, purpose", "cardNumber", "", "purpose", "", VisitField::CardNumber);
    pair("purpose, employee first name", "purpose", "", "employeeFirstName", "",
         VisitField::Purpose);
    pair("employee first name, last name", "employeeFirstName", "", "employeeLastName", "",
         VisitField::EmployeeFirstName);
    pair("employee last name, mail", "employeeLastName", "", "email", "",
         VisitField::EmployeeLastName);
    // The missing-mail check runs before the department check, but the mail-shape check runs after
    // it. That is why email appears on both sides of departmentName in these last two rows.
    pair("no mail, department", "email", "", "departmentName", "", VisitField::Email);
    // An empty department together with "ravi.example.com" gives Department, not Email: the mail
    // is present, so only its shape is wrong, and the shape is checked after the department.
    pair("department, a wrong mail", "departmentName", "", "email", "ravi.example.com",
         VisitField::Department);
}

// Calls firstFailedCheck directly on the form, with no database or clock, to prove the order of
// the checks on its own.
void GatePassIssueTest::earlierOfTwoFailingChecksIsShown()
{
    QFETCH(QString, earlier);
    QFETCH(QString, earlierValue);
    QFETCH(QString, later);
    QFETCH(QString, laterValue);
    QFETCH(VisitField, field);
    // Each value fails a check of its own.
    const std::optional<FailedCheck> earlierAlone =
        firstFailedCheck(validFormWith({{earlier, earlierValue}}));
    const std::optional<FailedCheck> laterAlone =
        firstFailedCheck(validFormWith({{later, laterValue}}));
    // Both values must fail alone. Otherwise the combined case would not show which check came
    // first.
    QVERIFY(earlierAlone && laterAlone);
    QCOMPARE(earlierAlone->field, field);
    // The two checks must differ. For the mail rows, this proves that a missing mail and a wrongly
    // shaped mail are separate checks.
    QVERIFY(laterAlone->check != earlierAlone->check);
    // Together, the earlier check's message shows.
    const std::optional<FailedCheck> both =
        firstFailedCheck(validFormWith({{earlier, earlierValue}, {later, laterValue}}));
    QVERIFY(both);
    QCOMPARE(both->field, field);
    // With both fields wrong, the check reported is the one the earlier field failed alone.
    QCOMPARE(both->check, earlierAlone->check);
}

// Lengths taken from the visitLimits constants are the largest the checks accept. The second row
// is the smallest non-empty entry.
void GatePassIssueTest::valuesAtTheLimitAreAccepted_data()
{
    QTest::addColumn<int>("lastName");
    QTest::addColumn<int>("company");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("telephone");
    using namespace visitLimits;
    // Every field is at its checked limit in the same row, so one stored visit covers all four
    // limits together.
    QTest::newRow("every field at its limit")
        << kNameChecked << kCompanyChecked << kAddressChecked << kTelephoneChecked;
    QTest::newRow("one character each") << 1 << 1 << 1 << 1;
}

void GatePassIssueTest::valuesAtTheLimitAreAccepted()
{
    QFETCH(int, lastName);
    QFETCH(int, company);
    QFETCH(int, address);
    QFETCH(int, telephone);
    TestDesk desk;
    QVERIFY(seedStaff(desk.database));
    VisitForm form = validVisitForm();
    // Each field is filled with one repeated character of a kind its check accepts, so length is
    // the only thing that varies.
    form.lastName = QString(lastName, QLatin1Char('m'));
    form.company = QString(company, QLatin1Char('c'));
    form.address = QString(address, QLatin1Char('a'));
    form.telephone = QString(telephone, QLatin1Char('9'));
    GatePassIssue issue(desk.ctx.db, desk.clock, desk.ctx.session);
    const GatePassIssue::Result result = issue.issue(form);
    // On failure, shows the check's message if the form was refused, or the database error
    // otherwise.
    QVERIFY2(result.ok(),
             qPrintable(result.refused() ? VisitorEntryPanel::checkMessage(result.refusal->check)
                                         : result.error.text()));
    // Reads the stored row back to prove that no field was cut short on the way in. The telephone
    // is not compared here.
    const StoredVisit stored = storedVisits(desk.database).constFirst();
    QCOMPARE(stored.lastName, form.lastName);
    QCOMPARE(stored.company, form.company);
    QCOMPARE(stored.address, form.address);
}

// Fields of the valid entry changed, by member name.
using Changes = QList<std::pair<QString, QString>>;

// Pass 1 is stored dated 1 March and pass 2 dated 2 March. Each row names what is done to them,
// the changes made to the entry, and which pass, if any, is found open.
void GatePassIssueTest::openPassOfTheSameVisitorIsFound_data()
{
    // Pass 1: Priya Menon, 04842345678, 1 March; pass 2: the same visitor on 2 March. What is
    // done to them before Gate Pass is pressed for the entry, and the pass then named.
    QTest::addColumn<QString>("done");
    QTest::addColumn<Changes>("entry");
    // 0 means no open pass is expected. The date column is then an invalid QDate and is not
    // compared.
    QTest::addColumn<qint64>("named"); // 0: none
    QTest::addColumn<QDate>("date");
    // An empty change list: the entry is the same visitor as the stored passes.
    const QList<std::pair<QString, QString>> same;
    // With both passes open, the one found is pass 2, the later one.
    QTest::newRow("two open: the latest") << QString() << same << qint64(2) << QDate(2026, 3, 2);
    // "PRIYA" and " menon " still match pass 2, so letter case and surrounding blanks are ignored
    // when names are compared.
    QTest::newRow("names in another letter case")
        << QString()
        << QList<std::pair<QString, QString>>{{QStringLiteral("firstName"),
                                               QStringLiteral("PRIYA")},
                                              {QStringLiteral("lastName"),
                                               QStringLiteral(" menon ")}}
        << qint64(2) << QDate(2026, 3, 2);
    // A pass with a time out is no longer open, so the earlier pass 1 is found instead.
    QTest::newRow("the latest timed out")
        << QStringLiteral("timeout 2") << same << qint64(1) << QDate(2026, 3, 1);
    QTest::newRow("the latest void")
        << QStringLiteral("void 2") << same << qint64(1) << QDate(2026, 3, 1);
    // Pass 1 is closed by the desk and pass 2 has timed out, so neither is open and nothing is
    // found.
    QTest::newRow("the earlier closed by the desk, the latest timed out")
        << QStringLiteral("closed 1,timeout 2") << same << qint64(0) << QDate();
    // The telephone differs from the stored one by its last digit, and no pass is found.
    QTest::newRow("another telephone")
        << QString()
        << QList<std::pair<QString, QString>>{{QStringLiteral("telephone"),
                                               QStringLiteral("04842345679")}}
        << qint64(0) << QDate();
    QTest::newRow("another last name")
        << QString()
        << QList<std::pair<QString, QString>>{{QStringLiteral("lastName"), QStringLiteral("Nair")}}
        << qint64(0) << QDate();
}

// Stores two passes, applies the row's steps to them, then asks for the open pass of the row's
// entry.
void GatePassIssueTest::openPassOfTheSameVisitorIsFound()
{
    QFETCH(QString, done);
    QFETCH(Changes, entry);
    QFETCH(qint64, named);
    QFETCH(QDate, date);
    TestDesk desk;
    QVERIFY(seedStaff(desk.database));
    // The earlier pass is the sample visit moved back to 1 March. The second is the sample as it
    // stands, which the rows expect on 2 March.
    VisitEntry earlier = sampleVisit();
    earlier.meetingDate = QDate(2026, 3, 1);
    // Issued in this order, so the rows can name them as passes 1 and 2.
    QVERIFY(VisitStore(desk.ctx.db).issue(earlier).ok());
    QVERIFY(VisitStore(desk.ctx.db).issue(sampleVisit()).ok());
    // done is a comma-separated list of steps, each written as "kind number". An empty done gives
    // no steps.
    for (const QString &step : done.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // section() takes the text after the first space, so "timeout 2" gives pass number 2.
        const qint64 number = step.section(QLatin1Char(' '), 1).toLongLong();
        // Time outs go through the store. Voids and desk closings are written straight into their
        // own tables.
        if (step.startsWith(QLatin1String("timeout")))
            QVERIFY(VisitStore(desk.ctx.db).recordTimeOut(number, QTime(12, 0), {}).ok());
        else if (step.startsWith(QLatin1String("void")))
            KEST_VERIFY_SQL(desk.database,
                            QStringLiteral("insert into kest_pass_void (gatepass_num, reason) "
                                           "values (?, 'twice')"),
                            {number});
        else
            KEST_VERIFY_SQL(desk.database,
                            QStringLiteral("insert into kest_pass_closed_by_desk (gatepass_num) "
                                           "values (?)"),
                            {number});
    }
    GatePassIssue issue(desk.ctx.db, desk.clock, desk.ctx.session);

    const auto open = issue.openPassOf(validFormWith(entry));

    QVERIFY2(open.ok(), qPrintable(open.error.text()));
    // A pass is found exactly when the row names one.
    QCOMPARE(open.value.has_value(), named != 0);
    if (open.value) {
        QCOMPARE(open.value->gatePassNumber, named);
        QCOMPARE(open.value->meetingDate, date);
    }
    // Asking stores nothing.
    QCOMPARE(storedVisits(desk.database).size(), 2);
}

// Checks the slip and the stored row of a pass issued after an existing row, at a time with
// milliseconds.
void GatePassIssueTest::issuedPassGivesTheSlipOfTheStoredRow()
{
    TestDesk desk;
    QVERIFY(seedStaff(desk.database));
    // A bare row numbered 9 is stored first, and the new pass takes 10, one past it.
    KEST_VERIFY_SQL(desk.database,
                    QStringLiteral("insert into visitor_information (gatepass_num) values (9)"));
    // The reading has 600 ms. The slip shows 11:42:07, and issuedAt below compares equal to a time
    // with no milliseconds.
    desk.clock.set(QDateTime(QDate(2026, 3, 2), QTime(11, 42, 7, 600)));
    GatePassIssue issue(desk.ctx.db, desk.clock, desk.ctx.session);
    const GatePassIssue::Result result = issue.issue(validVisitForm());
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    QCOMPARE(result.value.slip.gatePassNumber, 10);
    QCOMPARE(result.value.slip.date,
             QStringLiteral("03-02-2026")); // month-day-year, as the exit date
    QCOMPARE(result.value.slip.timeIn, QStringLiteral("11:42:07"));
    QCOMPARE(result.value.slip.employeeName(), QStringLiteral("Ravi Kumar Nair"));
    QCOMPARE(result.value.slip.department, QStringLiteral("Finance"));
    QCOMPARE(result.value.slip.visitorCardNumber, QStringLiteral("0001"));
    QCOMPARE(result.value.issuedAt, QDateTime(QDate(2026, 3, 2), QTime(11, 42, 7)));
    // The code printed on the pass names the stored number under this site's key.
    const auto siteCode = PassCode::ofDatabase(desk.ctx.db);
    QVERIFY(siteCode.ok());
    // Reading the printed code gives back the stored number, 10.
    QCOMPARE(siteCode.value.read(result.value.slip.passCode).gatePassNumber,
             std::optional<qint64>(10));
    // The seeded row 9 comes first and the new pass second.
    const StoredVisit stored = storedVisits(desk.database).at(1);
    QCOMPARE(stored.number.toLongLong(), 10);
    // The purpose "Official" is stored with a trailing blank.
    QCOMPARE(stored.purpose, QStringLiteral("Official "));
    QCOMPARE(stored.employeeId, QStringLiteral("E1"));
}

// Proves that the stored date, the stored time and the slip all come from a single reading of the
// clock.
void GatePassIssueTest::dateAndTimeComeFromOneReadingAtMidnight()
{
    TestDesk desk;
    QVERIFY(seedStaff(desk.database));
    // The clock starts one second before midnight. Any second reading would land on 3 March, while
    // the date from the first reading is 2 March.
    TickingClock clock(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59)));
    GatePassIssue issue(desk.ctx.db, clock, desk.ctx.session);
    const GatePassIssue::Result result = issue.issue(validVisitForm());
    QVERIFY2(result.ok(), qPrintable(result.error.text()));
    const StoredVisit stored = storedVisits(desk.database).constFirst();
    // The stored date and time together equal issuedAt, so both come from the same reading.
    QCOMPARE(QDateTime(stored.meetingDate, stored.timeIn), result.value.issuedAt);
    // The slip's date and time are formatted from the stored values, month-day-year for the date.
    QCOMPARE(result.value.slip.date, formatDate(stored.meetingDate, DateForm::MonthDayYearHyphen));
    QCOMPARE(result.value.slip.timeIn, formatTime(stored.timeIn));
}

void GatePassIssueTest::pastedControlCharactersAreRefused_data()
{
    QTest::addColumn<QString>("firstName");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("refused"); // the column named; empty: the visit is stored
    // NUL and ESC are built from their code points and spliced into the field text below.
    const QString nul(QChar(0));
    const QString escape(QChar(0x1b));
    QTest::newRow("NUL pasted into the first name")
        << QStringLiteral("Pri") + nul + QStringLiteral("ya") << QStringLiteral("Sunrise Traders")
        << QStringLiteral("12 Lake Road") << QStringLiteral("visitor_information.first_name");
    QTest::newRow("an escape sequence in the company")
        << QStringLiteral("Priya") << QStringLiteral("Sunrise") + escape + QStringLiteral("[2J")
        << QStringLiteral("12 Lake Road") << QStringLiteral("visitor_information.vist_company");
    // CR, LF and a tab in the address are accepted, and the address is stored exactly as typed.
    QTest::newRow("line breaks and a tab in the address")
        << QStringLiteral("Priya") << QStringLiteral("Sunrise Traders")
        << QStringLiteral("12 Lake Road\r\nKochi\t682001") << QString();
}

// Shows that control characters are not a form-check refusal: they come back as a storing error
// that names the column, or they are stored as typed.
void GatePassIssueTest::pastedControlCharactersAreRefused()
{
    QFETCH(QString, firstName);
    QFETCH(QString, company);
    QFETCH(QString, address);
    QFETCH(QString, refused);
    TestDesk desk;
    QVERIFY(seedStaff(desk.database));
    VisitForm form = validVisitForm();
    form.firstName = firstName;
    form.company = company;
    form.address = address;
    GatePassIssue issue(desk.ctx.db, desk.clock, desk.ctx.session);
    const GatePassIssue::Result result = issue.issue(form);
    // No check refuses any of these rows. The outcome is decided when the row is stored.
    QVERIFY(!result.refused());
    if (refused.isEmpty()) {
        QVERIFY2(result.ok(), qPrintable(result.error.text()));
        QCOMPARE(storedVisits(desk.database).constFirst().address, address);
        return;
    }
    QVERIFY(!result.ok());
    // The same message on SQLite and PostgreSQL, naming the field.
    QVERIFY2(result.error.text().startsWith(
                 QStringLiteral("The text for %1 holds a control character").arg(refused)),
             qPrintable(result.error.text()));
    // The failed store leaves no visitor row behind.
    QCOMPARE(
        desk.database.scalar(QStringLiteral("select count(*) from visitor_information")).toInt(),
        0);
}

// The total column is the quantity typed for the items. Rows marked refused expect the
// TotalQuantity refusal and no stored items.
void GatePassIssueTest::itemsAreStoredAndListedOnTheSlip_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("refused"); // the total is refused: nothing is stored
    QTest::addColumn<int>("quantity");
    QTest::newRow("total typed") << QStringLiteral("2") << false << 2;
    // " 3 " is accepted as 3, so blanks around the number are ignored.
    QTest::newRow("total with blanks around") << QStringLiteral(" 3 ") << false << 3;
    // An empty total, a total of blanks only and a total in letters are each refused the same way.
    QTest::newRow("no total") << QString() << true << 0;
    QTest::newRow("blanks only") << QStringLiteral("  ") << true << 0;
    QTest::newRow("letters") << QStringLiteral("two") << true << 0;
}

// Issues pass 1 first, then records its carried items against the slip of that pass.
void GatePassIssueTest::itemsAreStoredAndListedOnTheSlip()
{
    QFETCH(QString, total);
    QFETCH(bool, refused);
    QFETCH(int, quantity);
    TestDesk desk;
    QVERIFY(seedStaff(desk.database));
    GatePassIssue issue(desk.ctx.db, desk.clock, desk.ctx.session);
    const GatePassIssue::Result issued = issue.issue(validVisitForm());
    QVERIFY2(issued.ok(), qPrintable(issued.error.text()));
    // Three slots: a serial with a description, a description with no serial, and an empty slot.
    const QList<CarriedItem> slots = {
        {QStringLiteral("SN-1"), QStringLiteral("Laptop")}, {QString(), QStringLiteral("Bag")}, {}};

    // Takes the issued slip, the item slots and the typed total. It returns an updated slip, or a
    // refusal.
    const GatePassIssue::ItemsResult recorded = issue.recordItems(issued.value.slip, slots, total);
    if (refused) {
        QCOMPARE(recorded.refusal, std::optional(GatePassIssue::ItemsCheck::TotalQuantity));
        QVERIFY(!recorded.ok());
        // Pass 1 has no stored items, so the refusal is decided before anything is written.
        QCOMPARE(storedItems(desk.database, 1), QStringList());
        return;
    }
    QVERIFY2(recorded.ok(), qPrintable(recorded.error.text()));
    QCOMPARE(recorded.value.itemQuantity, std::optional<int>(quantity));
    QCOMPARE(recorded.value.slip.gatePassNumber, 1);
    QCOMPARE(recorded.value.slip.visitorName(), issued.value.slip.visitorName());
    // The slip lists one description per slot, the empty slot included as an empty string.
    QCOMPARE(recorded.value.slip.items,
             (QStringList{QStringLiteral("Laptop"), QStringLiteral("Bag"), QString()}));
    const QString q = QString::number(quantity);
    // Each slot is stored as serial/description/total, with the same total on every slot. The
    // empty slot still gives "//" and the total, for example "//2" when the total is 2.
    QCOMPARE(storedItems(desk.database, 1),
             (QStringList{QStringLiteral("SN-1/Laptop/") + q, QStringLiteral("/Bag/") + q,
                          QStringLiteral("//") + q}));
}

// Covers the printed slip both with items recorded first and with none.
void GatePassIssueTest::printedSlipPutsItsItemsOnTheVisit_data()
{
    QTest::addColumn<bool>("carried");
    QTest::newRow("items carried") << true;
    QTest::newRow("nothing carried") << false;
}

void GatePassIssueTest::printedSlipPutsItsItemsOnTheVisit()
{
    QFETCH(bool, carried);
    TestDesk desk;
    QVERIFY(seedStaff(desk.database));
    GatePassIssue issue(desk.ctx.db, desk.clock, desk.ctx.session);
    const GatePassIssue::Result issued = issue.issue(validVisitForm());
    QVERIFY2(issued.ok(), qPrintable(issued.error.text()));
    // A copy of the issued slip. When items are carried, it is replaced by the slip returned from
    // recordItems, so recordPrinted sees the listed items.
    GatePassSlip slip = issued.value.slip;
    // Left empty when nothing is carried, which the stored row shows as a null quantity.
    std::optional<int> quantity;
    if (carried) {
        const auto recorded =
            issue.recordItems(slip, {{QStringLiteral("SN-1"), QStringLiteral("Laptop")}, {}, {}},
                              QStringLiteral("1"));
        QVERIFY(recorded.ok());
        slip = recorded.value.slip;
        quantity = recorded.value.itemQuantity;
    }

    // Writing the printed slip puts its items on the visit row. The first slot gives item1, the
    // second slot is empty so item2 stays empty, and the quantity is written only when it is set.
    const DbStatus printed = issue.recordPrinted(slip, quantity);
    QVERIFY2(printed.ok(), qPrintable(printed.error.text()));
    const StoredVisit stored = storedVisits(desk.database).constFirst();
    QCOMPARE(stored.item1, carried ? QStringLiteral("Laptop") : QString());
    QCOMPARE(stored.item2, QString());
    QCOMPARE(stored.itemQuantity.isNull(), !carried);
    if (carried)
        QCOMPARE(stored.itemQuantity.toInt(), 1);
}

// Runs without a GUI application: these tests drive GatePassIssue directly and open no window.
QTEST_GUILESS_MAIN(GatePassIssueTest)
#include "tst_gatepassissue.moc"
