#pragma once

#include <QCoreApplication>
#include <QString>

namespace kest {

// The version shown in titles and on the printed pass: major.minor of the project's version
// (CMake's KEST_VERSION), the one source of it.
inline const QString kVersion = QStringLiteral(KEST_VERSION);

// Message box titles. The versioned one really ends with a blank.
inline const QString kTitleVersion = QStringLiteral("KEST Ver %1 ").arg(kVersion);
inline const QString kTitleApp = QStringLiteral("KEST");
inline const QString kProductName = QStringLiteral("KEST");

// The same texts as shown, through the translation of the running program.
inline QString titleVersion()
{
    return QCoreApplication::translate("kest", "KEST Ver %1 ").arg(kVersion);
}
// The title of the message after a printed slip: the version title without its trailing blank.
inline QString titleVersionNoBlank()
{
    return QCoreApplication::translate("kest", "KEST Ver %1").arg(kVersion);
}
inline QString titleApp() { return QCoreApplication::translate("kest", "KEST"); }
inline QString productName() { return QCoreApplication::translate("kest", "KEST"); }

} // namespace kest
