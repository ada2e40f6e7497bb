/*
 * Turns the desk's visit form into a stored visit and the slip of its pass, either in the database
 * or, while no server answers, in the desk's provisional journal. Both issue paths run the form's
 * checks, date the visit from one clock reading and take the entry's issue token from tokenFor;
 * only once the visit is kept do they drop that token and the watch-list override. checkWatchList
 * or confirmCopiedWatchListMatch must run before issuing for its override to go with the pass, and
 * recordItems, recordPrinted and recordSavedAsPdf then act on the slip already issued.
 */
#include "visitors/GatePassIssue.h"

#include "data/Values.h"
#include "desk/Clock.h"
#include "expected/ExpectedVisitStore.h"
#include "session/LoginGate.h"
#include "visitors/PassCode.h"
#include "visitors/PassRecords.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/VisitStore.h"

namespace kest {

GatePassIssue::GatePassIssue(QSqlDatabase db, const Clock &clock, const Session &session)
    : m_db(std::move(db))
    , m_clock(clock)
    , m_session(session)
{
}

// Date and time both come from the one `now`. The time is rebuilt from hour, minute and second, so
// 14:05:09.732 is stored as 14:05:09. Of the copied fields, only the telephone is trimmed.
VisitEntry GatePassIssue::visitOf(const VisitForm &form, const QDateTime &now)
{
    VisitEntry visit;
    visit.firstName = form.firstName;
    visit.middleName = form.middleName;
    visit.lastName = form.lastName;
    visit.address = form.address;
    visit.company = form.company;
    visit.telephone = form.telephone.trimmed();
    visit.employeeId = form.employeeId;
    visit.purpose = form.purpose;
    visit.meetingDate = now.date();
    visit.timeIn = QTime(now.time().hour(), now.time().minute(), now.time().second());
    visit.expectedVisitId = form.expectedVisitId;
    return visit;
}

// The slip carries neither number nor code: the caller sets the gate pass number or the
// provisional number and the code that goes with it.
GatePassSlip GatePassIssue::slipOf(const VisitForm &form, const VisitEntry &visit)
{
    GatePassSlip slip;
    // The visit's date, month-day-year as the exit date field writes it.
    slip.date = formatDate(visit.meetingDate, DateForm::MonthDayYearHyphen);
    slip.timeIn = formatTime(visit.timeIn);
    slip.visitorFirstName = form.firstName;
    slip.visitorMiddleName = form.middleName;
    slip.visitorLastName = form.lastName;
    slip.company = form.company;
    slip.department = form.departmentName;
    slip.employeeFirstName = form.employeeFirstName;
    slip.employeeMiddleName = form.employeeMiddleName;
    slip.employeeLastName = form.employeeLastName;
    slip.purpose = form.purpose;
    // The slip starts with kItemSlots empty item texts; recordItems replaces them with the slots'
    // descriptions.
    slip.items = QStringList(kItemSlots, QString());
    slip.visitorCardNumber = form.cardNumber;
    return slip;
}

// The token stays tied to the fields that go into the stored visit, compared as typed. While they
// match the kept list, the same token comes back, so a retry after a failed commit sends it again.
// Any change draws a new one from VisitStore::newIssueToken, even added spaces or another expected
// visit id. The department, the employee's names and the card number are not part of the list.
qint64 GatePassIssue::tokenFor(const VisitForm &form)
{
    const QStringList entry = {
        form.firstName,  form.middleName, form.lastName,
        form.address,    form.company,    form.telephone,
        form.employeeId, form.purpose,    QString::number(form.expectedVisitId)};
    if (!m_pending || m_pending->entry != entry)
        m_pending = Pending{entry, VisitStore::newIssueToken()};
    return m_pending->token;
}

GatePassIssue::Result GatePassIssue::issue(const VisitForm &form)
{
    if (const std::optional<FailedCheck> failed = firstFailedCheck(form))
        return *failed;

    // One reading: a visit stored at midnight gets the date and the time of the same moment.
    const VisitEntry visit = visitOf(form, m_clock.now());
    // The token is taken before anything can fail, and it stays kept when a later step fails.
    const qint64 token = tokenFor(form);
    // The key of the pass's code is read (made, on a new database) before the pass is stored,
    // so an issued pass always prints with its code.
    const auto passCode = PassCode::ofDatabase(m_db);
    if (!passCode.ok())
        return passCode.error;
    const auto stored =
        VisitStore(m_db, m_session.userName).issue(visit, token, m_watchListOverride);
    if (!stored.ok())
        return stored.error;
    // Only after the store succeeds are the token and the override dropped. On any earlier return
    // both stay, so pressing "Gate Pass" again with the same entry sends the same token and
    // records the same override.
    m_pending.reset();
    m_watchListOverride.reset();

    IssuedPass issued;
    // Built from the stored date and time, not from a second clock reading, so the slip and the
    // row agree.
    issued.issuedAt = QDateTime(visit.meetingDate, visit.timeIn);
    issued.slip = slipOf(form, visit);
    issued.slip.gatePassNumber = stored.value;
    issued.slip.passCode = passCode.value.payloadFor(stored.value);
    // An id of 0 or less is a walk-in, with no announced visit to read back.
    if (form.expectedVisitId > 0) {
        // The pass is stored: a failure to read the visit back does not undo it.
        const auto expected = ExpectedVisitStore(m_db).visit(form.expectedVisitId);
        if (expected.ok())
            issued.expected = expected.value;
    }
    return issued;
}

// No database is touched. The code key comes from the caller rather than from
// PassCode::ofDatabase, and the journal stands in for VisitStore. On success it clears the token
// and the override just as issue does.
GatePassIssue::Result GatePassIssue::issueProvisional(const VisitForm &form,
                                                      ProvisionalJournal &journal,
                                                      const QByteArray &codeKey)
{
    if (const std::optional<FailedCheck> failed = firstFailedCheck(form))
        return *failed;
    const VisitEntry visit = visitOf(form, m_clock.now());
    // The entry's own token: if its last "Gate Pass" was stored after all, sending the journal
    // finds that pass.
    const auto kept = journal.issue(visit, tokenFor(form), m_watchListOverride);
    if (!kept.ok())
        return kept.error;
    m_pending.reset();
    m_watchListOverride.reset();

    IssuedPass issued;
    issued.issuedAt = QDateTime(visit.meetingDate, visit.timeIn);
    issued.slip = slipOf(form, visit);
    // The slip gets only the provisional number; gatePassNumber keeps whatever slipOf left, which
    // is the slip's default.
    issued.slip.provisionalNumber = kept.value.provisionalNumber;
    issued.slip.passCode = PassCode(codeKey).provisionalPayloadFor(kept.value.provisionalNumber);
    return issued;
}

DbResult<std::optional<GatePassIssue::OpenPass>> GatePassIssue::openPassOf(
    const VisitForm &form) const
{
    // Read from the index of first name and number, latest pass first.
    static const QString kSelectOpenPass = QStringLiteral(
        "select v.gatepass_num, v.meeting_date from visitor_information v "
        "where lower(v.first_name) = lower(?) and v.gatepass_num is not null "
        "and lower(v.last_name) = lower(?) and v.contact_no = ? and v.timeout is null "
        "and not exists (select 1 from kest_pass_void p where p.gatepass_num = v.gatepass_num) "
        "and not exists (select 1 from kest_pass_closed_by_desk k "
        "where k.gatepass_num = v.gatepass_num) "
        "order by v.gatepass_num desc limit 1");
    return queryFirstRow(
        m_db, kSelectOpenPass,
        {sqlText(form.firstName.trimmed()), sqlText(form.lastName.trimmed()),
         sqlText(form.telephone.trimmed())},
        [](const QSqlQuery &query) {
            // The provisional number stays empty, which marks this as a pass from the database.
            return OpenPass{query.value(0).toLongLong(), dateFromSql(query.value(1))};
        });
}

DbResult<std::optional<GatePassIssue::OpenPass>> GatePassIssue::openProvisionalPassOf(
    const VisitForm &form, const ProvisionalJournal &journal)
{
    // A failure to read the journal is returned as its status, with no pass.
    const auto waiting = journal.waiting();
    if (!waiting.ok())
        return waiting.status();
    std::optional<OpenPass> open;
    // Matched as openPassOf matches: first and last name in any letter case, the number.
    for (const ProvisionalPass &pass : waiting.value) {
        if (!pass.timeOut
            && pass.visit.firstName.trimmed().compare(form.firstName.trimmed(), Qt::CaseInsensitive)
                == 0
            && pass.visit.lastName.trimmed().compare(form.lastName.trimmed(), Qt::CaseInsensitive)
                == 0
            && pass.visit.telephone.trimmed() == form.telephone.trimmed())
            open = OpenPass{0, pass.visit.meetingDate, pass.provisionalNumber}; // the latest wins
    }
    return open;
}

DbResult<GatePassIssue::WatchListCheck> GatePassIssue::checkWatchList(
    const VisitForm &form, const WatchListAnswers &answers, UserAccounts &accounts)
{
    // Cleared first, so an override from an earlier check, or one that fails below, never goes
    // with the next pass.
    m_watchListOverride.reset();
    const auto matched =
        WatchListStore(m_db).match(form.firstName, form.lastName, form.company, m_clock.today());
    if (!matched.ok())
        return matched.status();
    WatchListCheck check;
    // No match: outcome NotListed and no entry.
    if (!matched.value)
        return check;
    const WatchListEntry &entry = *matched.value;
    check.entry = entry;
    const QString listed =
        QStringLiteral("watch list entry %1, %2").arg(entry.id).arg(watchLevelText(entry.level));
    // Only the warn level is settled by a confirmation; every other level asks for the
    // administrator's password.
    if (entry.level == WatchLevel::Warn) {
        if (!answers.confirm(entry)) {
            check.outcome = WatchListOutcome::NotConfirmed;
            return check;
        }
        m_watchListOverride = listed + QStringLiteral(", confirmed by the desk");
        check.outcome = WatchListOutcome::GoOn;
        return check;
    }
    const std::optional<QString> password = answers.password(entry);
    if (!password) {
        check.outcome = WatchListOutcome::Cancelled;
        return check;
    }
    // The password goes through LoginGate, so its failures count toward the same too-soon wait as
    // failed logins.
    const auto answer = LoginGate(m_db, accounts, m_clock, LoginGate::localDeskName())
                            .checkAdministratorPassword(*password);
    if (!answer.ok())
        return answer.status();
    switch (answer.value.outcome) {
    case LoginGate::Outcome::LoggedIn:
        m_watchListOverride = listed + QStringLiteral(", the administrator's password given");
        check.outcome = WatchListOutcome::GoOn;
        break;
    case LoginGate::Outcome::TooSoon:
        check.outcome = WatchListOutcome::TooSoon;
        check.waitSeconds = answer.value.waitSeconds;
        break;
    // An unknown user and a wrong password both read to the desk as a wrong password.
    case LoginGate::Outcome::UnknownUser:
    case LoginGate::Outcome::WrongPassword:
        check.outcome = WatchListOutcome::WrongPassword;
        break;
    }
    return check;
}

void GatePassIssue::confirmCopiedWatchListMatch(const WatchListEntry &entry)
{
    // Set without any check of the entry: the desk has already let the match through, and the text
    // says it came from the desk's copy.
    m_watchListOverride = QStringLiteral("watch list entry %1, %2, confirmed by the desk from its "
                                         "copy while the database server did not answer")
                              .arg(entry.id)
                              .arg(watchLevelText(entry.level));
}

GatePassIssue::ItemsResult GatePassIssue::recordItems(const GatePassSlip &issued,
                                                      const QList<CarriedItem> &slots,
                                                      const QString &total,
                                                      ProvisionalJournal *journal) const
{
    // Refused before anything is stored. For example, a total typed as " 3 " is trimmed to "3",
    // passes isNumeric and is stored as the quantity leadingNumber reads from it.
    const QString typedTotal = total.trimmed();
    if (typedTotal.isEmpty() || !isNumeric(typedTotal))
        return ItemsCheck::TotalQuantity;
    const int quantity = int(leadingNumber(typedTotal));
    // Provisional passes have no row in the database, so their items can only go into the journal.
    // A call without a journal fails instead.
    if (issued.isProvisional()) {
        if (!journal)
            return makeError(QStringLiteral("no journal for the provisional pass %1")
                                 .arg(issued.provisionalNumber));
        if (const DbStatus kept = journal->recordItems(issued.provisionalNumber, slots, quantity);
            !kept.ok())
            return kept.error;
    } else if (const DbStatus stored = VisitStore(m_db, m_session.userName)
                                           .storeItems(issued.gatePassNumber, slots, quantity);
               !stored.ok())
        return stored.error;
    RecordedItems recorded{issued, quantity};
    // The item texts are replaced, not merged: the slip lists exactly the slots given, in their
    // order, empty ones included, so its count follows `slots` rather than kItemSlots.
    recorded.slip.items.clear();
    for (const CarriedItem &slot : slots)
        recorded.slip.items.append(slot.description);
    return recorded;
}

DbStatus GatePassIssue::recordPrinted(const GatePassSlip &slip,
                                      std::optional<int> itemQuantity) const
{
    // The clock reading passed here dates the print on the visit's row.
    return VisitStore(m_db, m_session.userName)
        .storeSlipItems(slip.gatePassNumber, slip.items, itemQuantity, m_clock.now());
}

DbStatus GatePassIssue::recordSavedAsPdf(const GatePassSlip &slip) const
{
    return PassRecords(m_db, m_clock, m_session).recordSavedAsPdf(slip.gatePassNumber);
}

} // namespace kest
