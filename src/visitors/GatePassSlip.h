#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace kest {

// A pass carries at most three items: the items frame, the slip and the visit's row have three
// slots each, and the printed pass lists three item lines, whether or not the visitor carries
// that many.
constexpr int kItemSlots = 3;

// What a gate pass slip shows: one issued visit, as the desk prints it.
struct GatePassSlip
{
    qint64 gatePassNumber = 0;
    // Set on a pass issued while no database server answered (P-<desk>-<n>): the slip shows
    // and prints it where the gate pass number goes, and gatePassNumber stays 0.
    QString provisionalNumber;
    QString date; // as printed, month-day-year: "03-02-2026" for 2 March 2026
    QString timeIn; // "HH:mm:ss"
    QString visitorFirstName;
    QString visitorMiddleName;
    QString visitorLastName;
    QString company;
    QString department; // department name of the employee visited
    QString employeeFirstName;
    QString employeeMiddleName;
    QString employeeLastName;
    QString purpose;
    QStringList items; // the item texts carried, up to kItemSlots; empty strings for empty slots
    QString visitorCardNumber;
    QImage photo; // the visitor's photo; null when there is none
    QString passCode; // what the pass's QR code holds (PassCode); empty: no code printed
    int copyNumber = 0; // 0: the first slip; n: the n-th reprint, marked "COPY n"

    bool isProvisional() const { return !provisionalNumber.isEmpty(); }
    // The number as shown and printed: the gate pass number, or the provisional number.
    QString passNumberText() const
    {
        return isProvisional() ? provisionalNumber : QString::number(gatePassNumber);
    }

    // "COPY n" on a reprint, nothing on the first slip.
    QString copyMark() const
    {
        return copyNumber > 0 ? QStringLiteral("COPY %1").arg(copyNumber) : QString();
    }

    // The names as printed: each part trimmed, joined by single blanks (an empty middle name
    // still leaves its blank: "Priya  Nair").
    QString visitorName() const
    {
        return visitorFirstName.trimmed() + QLatin1Char(' ') + visitorMiddleName.trimmed()
            + QLatin1Char(' ') + visitorLastName.trimmed();
    }
    QString employeeName() const
    {
        return employeeFirstName.trimmed() + QLatin1Char(' ') + employeeMiddleName.trimmed()
            + QLatin1Char(' ') + employeeLastName.trimmed();
    }
};

} // namespace kest
