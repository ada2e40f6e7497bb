#include "input/Email.h"

namespace kest {

bool isValidEmail(const QString &sEMail)
{
    const QString at = QStringLiteral("@");
    if (!sEMail.contains(at))
        return false;
    if (!sEMail.contains(QLatin1Char('.')))
        return false;
    if (sEMail.size() < 6)
        return false;
    const QString domain = sEMail.mid(sEMail.indexOf(at) + 1);
    if (domain.contains(at))
        return false;
    if (domain.contains(QLatin1Char(' ')))
        return false;
    if (!domain.contains(QLatin1Char('.')))
        return false;
    if (sEMail.contains(QLatin1Char('"')))
        return false;
    static const QString forbidden = QStringLiteral("!#$%^&*()=+{}[]|\\;:'/?>,< ");
    for (const QChar c : forbidden) {
        if (sEMail.contains(c))
            return false;
    }
    if (sEMail.contains(QStringLiteral("..")))
        return false;
    return true;
}

} // namespace kest
