#pragma once

#include <QString>
#include <optional>

namespace kest {

// The entry panel's fields as "Gate Pass" checks them, as typed.
struct VisitForm
{
    QString firstName;
    QString middleName;
    QString lastName;
    QString company;
    QString contact;
    QString address;
    QString cardNumber;
    QString purpose;
    QString empFirstName;
    QString empLastName;
    QString email;
    QString deptName;
};

// The first check a visit fails: the field's control name and the message to show.
struct FailedCheck
{
    QString field;
    QString message;
};

// Runs the checks of "Gate Pass" in their fixed order and returns the first that fails, or
// nothing when the visit may be stored. A text of blanks only counts as empty.
std::optional<FailedCheck> firstFailedCheck(const VisitForm &form);

} // namespace kest
