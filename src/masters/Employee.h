#pragma once

#include <QString>

namespace kest {

// One row of empmast: an employee whom visitors come to meet.
struct Employee
{
    QString id;
    QString firstName;
    QString middleName;
    QString lastName;
    QString departmentCode;
    QString mailId;

    friend bool operator==(const Employee &, const Employee &) = default;
};

} // namespace kest
