#pragma once

#include <QString>

namespace kest::gatepass {

// The words printed on a gate pass, shared by the printed page and the window that shows it.
inline const QString kTitle = QStringLiteral("Visitor Pass");
inline const QString kNotTransferable = QStringLiteral("Not Transferable");
inline const QString kReturnAtGate = QStringLiteral("Pass to be returned at the Gate");
inline const QString kPassNo = QStringLiteral("Pass No. :");
inline const QString kDate = QStringLiteral("Date :");
inline const QString kTimeIn = QStringLiteral("Time in :");
inline const QString kTimeOut = QStringLiteral("Time Out :");
inline const QString kCardNo = QStringLiteral("Visitor Card No.");
inline const QString kVisitorName = QStringLiteral("Name of Visitor :");
inline const QString kCompany = QStringLiteral("Company :");
inline const QString kToSee = QStringLiteral("To See :");
inline const QString kDepartment = QStringLiteral("Department :");
inline const QString kPurpose = QStringLiteral("Purpose of Visit :");
inline const QString kItems = QStringLiteral("Items Carried :");
inline const QString kOfficialSignature = QStringLiteral("Signature of Official (s) Visited");
inline const QString kReceptionist = QStringLiteral("Receptionist");
inline const QString kCredit = QStringLiteral("KEST Ver 1.1 \u00b7 Visitor and gate pass management");

// A pass lists three item lines, whether or not the visitor carries that many.
inline constexpr int kItemLines = 3;

} // namespace kest::gatepass
