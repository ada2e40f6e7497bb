#pragma once

#include <QCoreApplication>
#include <QString>

namespace kest::gatepass {

// The words printed on a gate pass, shared by the printed page and the window that shows it.
// These are the source texts; shown() gives them as the desk shows them.
inline const QString kTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Visitor Pass"));
inline const QString kNotTransferable =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Not Transferable"));
inline const QString kReturnAtGate =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Pass to be returned at the Gate"));
inline const QString kPassNo = QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Pass No. :"));
inline const QString kDate = QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Date :"));
inline const QString kTimeIn = QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Time in :"));
inline const QString kTimeOut =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Time Out :"));
inline const QString kCardNo =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Visitor Card No."));
inline const QString kVisitorName =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Name of Visitor :"));
inline const QString kCompany = QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Company :"));
inline const QString kToSee = QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "To See :"));
inline const QString kDepartment =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Department :"));
inline const QString kPurpose =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Purpose of Visit :"));
inline const QString kItems =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Items Carried :"));
inline const QString kOfficialSignature =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Signature of Official (s) Visited"));
inline const QString kReceptionist =
    QString::fromUtf8(QT_TRANSLATE_NOOP("kest::gatepass", "Receptionist"));
// The version is put in when the credit is shown (kVersion).
inline const QString kCredit = QString::fromUtf8(
    QT_TRANSLATE_NOOP("kest::gatepass", "KEST Ver %1 \u00b7 Visitor and gate pass management"));

// One of the texts above as shown and printed, through the translation of the running program.
inline QString shown(const QString &text)
{
    return QCoreApplication::translate("kest::gatepass", text.toUtf8().constData());
}

} // namespace kest::gatepass
