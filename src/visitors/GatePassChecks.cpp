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
    const auto fail = [](const char *field, const char *message) {
        return std::optional<FailedCheck>(
            FailedCheck{QString::fromLatin1(field), QString::fromLatin1(message)});
    };
    if (badText(form.firstName, 25))
        return fail("txtVisitorFirstName", "Fill the Visitor first name of 1-25 char alphabets only!");
    if (badText(form.lastName, 25))
        return fail("txtVisitorLastName", "Enter the Visitor last name of 1-25 char alphabets only!");
    if (isNumeric(form.middleName))
        return fail("txtVisitorMiddleName", "Enter middle name in alphabets only");
    if (badText(form.company, 50))
        return fail("txtCompany", "Enter the Visitor's company name  of 1-50 char aplhabets only!");
    if (form.contact.size() > 15 || !isNumeric(form.contact))
        return fail("txtcontact", "Enter Telephone number with Std code of 15 digits");
    if (badText(form.address, 60))
        return fail("txtAddr", "Enter address between 1-60 char");
    if (blank(form.cardNumber) || !isNumeric(form.cardNumber))
        return fail("txtVisitorcardno", "Please Enter a Valid Visitor Card Number!");
    if (blank(form.purpose))
        return fail("txtpurpose", "Select the Visitor purpose!");
    if (blank(form.empFirstName))
        return fail("txtEmpFirst", "Select the Employee first name!");
    if (blank(form.empLastName))
        return fail("txtEmpLast", "Select the Employee last name!");
    if (blank(form.email))
        return fail("txtEmail", "Select the E-Mail Id!");
    if (blank(form.deptName))
        return fail("txtDept", "Select the Employee Department!");
    if (!IsValidEmail(form.email))
        return fail("txtEmail", "Select the Correct Mail ID!");
    return std::nullopt;
}

} // namespace kest
