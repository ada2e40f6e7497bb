#pragma once

#include <QString>

namespace kest {

// Message box titles. The versioned one really ends with a blank.
inline const QString kTitleVersion = QStringLiteral("KEST Ver 1.1 ");
inline const QString kTitleApp = QStringLiteral("KEST");
inline const QString kProductName = QStringLiteral("KEST");

} // namespace kest
