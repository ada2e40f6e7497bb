#pragma once

#include <QCoreApplication>
#include <QString>

namespace kest {

// Message box titles. The versioned one really ends with a blank.
inline const QString kTitleVersion = QStringLiteral("KEST Ver 1.1 ");
inline const QString kTitleApp = QStringLiteral("KEST");
inline const QString kProductName = QStringLiteral("KEST");

// The same texts as shown, through the translation of the running program.
inline QString titleVersion() { return QCoreApplication::translate("kest", "KEST Ver 1.1 "); }
inline QString titleApp() { return QCoreApplication::translate("kest", "KEST"); }
inline QString productName() { return QCoreApplication::translate("kest", "KEST"); }

} // namespace kest
