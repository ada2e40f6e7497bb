#pragma once

#include <QString>

namespace kest {

// The visitor as the entry panel shows them, handed to the commands that tell others about the
// visitor (the mail notice) without their reading the panel.
struct VisitorDetails
{
    QString firstName;
    QString middleName;
    QString lastName;
    QString company;
    QString address;
    QString contactNumber;
    QString meetingDate; // as the panel shows it
};

} // namespace kest
