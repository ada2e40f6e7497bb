#pragma once

#include <QString>
#include <optional>

namespace kest {

// The entry panel's fields as typed, for "Gate Pass".
struct VisitForm
{
    QString firstName;
    QString middleName;
    QString lastName;
    QString company;
    QString telephone;
    QString address;
    QString cardNumber;
    QString purpose;
    QString employeeFirstName;
    QString employeeLastName;
    QString email;
    QString departmentName;
    QString employeeMiddleName; // not checked
    QString employeeId; // the hidden employee id: not checked
    qint64 expectedVisitId = 0; // the announced visit chosen at arrival; 0 for a walk-in
};

// The fields a check of "Gate Pass" can fail on.
enum class VisitField {
    FirstName,
    LastName,
    MiddleName,
    Company,
    Telephone,
    Address,
    CardNumber,
    Purpose,
    EmployeeFirstName,
    EmployeeLastName,
    Email,
    Department,
};

// What a check of "Gate Pass" finds wrong; the entry panel words it.
enum class VisitCheck {
    FirstName, // empty, too long or a number
    LastName, // empty, too long or a number
    MiddleName, // a number
    Company, // empty, too long or a number
    Telephone, // too long or not a number
    Address, // empty, too long or a number
    CardNumber, // empty or not a number
    Purpose, // not chosen
    EmployeeFirstName, // not chosen
    EmployeeLastName, // not chosen
    EmailMissing, // no mail address
    Department, // no department
    EmailInvalid, // not a mail address
};

// The first check a visit fails: what is wrong and the field it names.
struct FailedCheck
{
    VisitField field;
    VisitCheck check;
};

// How long the checks let each text be. The entry panel's fields take fewer characters for
// the first name (15) and the telephone (12) than the checks allow; the others as many.
namespace visitLimits {
constexpr int kNameChecked = 25; // first and last name
constexpr int kFirstNameTyped = 15; // what the first-name field takes
constexpr int kCompanyChecked = 50;
constexpr int kTelephoneChecked = 15;
constexpr int kTelephoneTyped = 12; // what the telephone field takes
constexpr int kAddressChecked = 60;
} // namespace visitLimits

// Runs the checks of "Gate Pass" in their fixed order and returns the first that fails, or
// nothing when the visit may be stored. A text of blanks only counts as empty.
std::optional<FailedCheck> firstFailedCheck(const VisitForm &form);

} // namespace kest
