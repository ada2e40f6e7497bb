/*
 * Checks a typed visit form in a fixed order and returns the first field and check that fail, or
 * nothing when every check passes. The order decides which message the panel shows when several
 * fields are wrong.
 */
#include "visitors/GatePassChecks.h"

#include "data/Values.h"
#include "input/Email.h"

namespace kest {

namespace {

// Only blanks counts as empty: "   " is blank.
bool blank(const QString &text) { return text.trimmed().isEmpty(); }

// Names, company and address: something, not too long, and not a number.
bool badText(const QString &text, int maxLength)
{
    // Length counts the untrimmed text, so with a limit of 25 a 26-character name fails even if it
    // ends in blanks.
    return blank(text) || text.size() > maxLength || isNumeric(text);
}

} // namespace

std::optional<FailedCheck> firstFailedCheck(const VisitForm &form)
{
    using namespace visitLimits;
    const auto fail = [](VisitField field, VisitCheck check) {
        return std::optional<FailedCheck>(FailedCheck{field, check});
    };
    if (badText(form.firstName, kNameChecked))
        return fail(VisitField::FirstName, VisitCheck::FirstName);
    if (badText(form.lastName, kNameChecked))
        return fail(VisitField::LastName, VisitCheck::LastName);
    // The middle name may be left empty; only a number fails it.
    if (isNumeric(form.middleName))
        return fail(VisitField::MiddleName, VisitCheck::MiddleName);
    if (badText(form.company, kCompanyChecked))
        return fail(VisitField::Company, VisitCheck::Company);
    // The telephone has no blank check of its own, only length and the number test.
    if (form.telephone.size() > kTelephoneChecked || !isNumeric(form.telephone))
        return fail(VisitField::Telephone, VisitCheck::Telephone);
    if (badText(form.address, kAddressChecked))
        return fail(VisitField::Address, VisitCheck::Address);
    if (blank(form.cardNumber) || !isNumeric(form.cardNumber))
        return fail(VisitField::CardNumber, VisitCheck::CardNumber);
    if (blank(form.purpose))
        return fail(VisitField::Purpose, VisitCheck::Purpose);
    if (blank(form.employeeFirstName))
        return fail(VisitField::EmployeeFirstName, VisitCheck::EmployeeFirstName);
    if (blank(form.employeeLastName))
        return fail(VisitField::EmployeeLastName, VisitCheck::EmployeeLastName);
    // A missing mail is reported before the department, a malformed one only after it.
    if (blank(form.email))
        return fail(VisitField::Email, VisitCheck::EmailMissing);
    if (blank(form.departmentName))
        return fail(VisitField::Department, VisitCheck::Department);
    if (!isValidEmail(form.email))
        return fail(VisitField::Email, VisitCheck::EmailInvalid);
    return std::nullopt;
}

} // namespace kest
