#pragma once

#include <QString>
#include <optional>

namespace kest {

// One row of empmast: an employee whom visitors come to meet.
struct Employee
{
    QString id;
    QString firstName;
    QString middleName;
    QString lastName;
    QString departmentCode;
    QString mailAddress;

    friend bool operator==(const Employee &, const Employee &) = default;
};

// One row of dept_mast.
struct Department
{
    QString code;
    QString name;
};

// An employee found by id, and the department on record for its code, if there is one.
struct FoundEmployee
{
    Employee employee; // departmentCode as stored with the employee
    std::optional<Department> department;
};

} // namespace kest
