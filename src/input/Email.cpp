/*
 * Rejects a mail address at the first of a fixed series of text tests that fails, and accepts it
 * only when every test passes.
 */
#include "input/Email.h"

namespace kest {

bool isValidEmail(const QString &address)
{
    const QString at = QStringLiteral("@");
    if (!address.contains(at))
        return false;
    if (!address.contains(QLatin1Char('.')))
        return false;
    if (address.size() < 6)
        return false;
    const QString domain = address.mid(address.indexOf(at) + 1);
    if (domain.contains(at))
        return false;
    if (domain.contains(QLatin1Char(' ')))
        return false;
    if (!domain.contains(QLatin1Char('.')))
        return false;
    if (address.contains(QLatin1Char('"')))
        return false;
    static const QString forbidden = QStringLiteral("!#$%^&*()=+{}[]|\\;:'/?>,< ");
    for (const QChar c : forbidden) {
        if (address.contains(c))
            return false;
    }
    // Two dots in a row reject the address, on either side of the "@".
    if (address.contains(QStringLiteral("..")))
        return false;
    return true;
}

} // namespace kest
