#include "visitors/GatePassChecks.h"

#include "data/Values.h"
#include "input/Email.h"

namespace kest {

namespace {

bool blank(const QString &text) { return text.trimmed().isEmpty(); }

// Names, company and address: something, not too long, and not a number.
bool badText(const QString &text, int maxLength)
{
    return blank(text) || text.size() > maxLength || isNumeric(text);
}

} // namespace

std::optional<FailedCheck> firstFailedCheck(const VisitForm &form)
{
    using namespace visitLimits;
    const auto fail = [](VisitField field, const char *message) {
        return std::optional<FailedCheck>(FailedCheck{field, QString::fromLatin1(message)});
    };
    if (badText(form.firstName, kNameChecked))
        return fail(VisitField::FirstName, "Fill the Visitor first name of 1-25 char alphabets only!");
    if (badText(form.lastName, kNameChecked))
        return fail(VisitField::LastName, "Enter the Visitor last name of 1-25 char alphabets only!");
    if (isNumeric(form.middleName))
        return fail(VisitField::MiddleName, "Enter middle name in alphabets only");
    if (badText(form.company, kCompanyChecked))
        return fail(VisitField::Company,
                    "Enter the Visitor's company name  of 1-50 char aplhabets only!");
    if (form.contact.size() > kTelephoneChecked || !isNumeric(form.contact))
        return fail(VisitField::Telephone, "Enter Telephone number with Std code of 15 digits");
    if (badText(form.address, kAddressChecked))
        return fail(VisitField::Address, "Enter address between 1-60 char");
    if (blank(form.cardNumber) || !isNumeric(form.cardNumber))
        return fail(VisitField::CardNumber, "Please Enter a Valid Visitor Card Number!");
    if (blank(form.purpose))
        return fail(VisitField::Purpose, "Select the Visitor purpose!");
    if (blank(form.empFirstName))
        return fail(VisitField::EmployeeFirstName, "Select the Employee first name!");
    if (blank(form.empLastName))
        return fail(VisitField::EmployeeLastName, "Select the Employee last name!");
    if (blank(form.email))
        return fail(VisitField::Email, "Select the E-Mail Id!");
    if (blank(form.deptName))
        return fail(VisitField::Department, "Select the Employee Department!");
    if (!isValidEmail(form.email))
        return fail(VisitField::Email, "Select the Correct Mail ID!");
    return std::nullopt;
}

} // namespace kest
