/*
 * Makes and checks the invitation codes scanned at the desk. payloadFor and read both build the
 * same signed part (prefix, visit number and day) and pass it to checkValue, so the two must keep
 * the same layout. read takes the digits captured from the scanned text and recomputes the check
 * value with the site secret. It accepts the code only when both values agree.
 */
#include "expected/InvitationCode.h"

#include <QRegularExpression>
#include <sodium.h>

namespace kest {

namespace {

const QLatin1String kPrefix("KESTINV-");
// Inside the keyed message only: what the check value vouches for is an invitation.
const QByteArray kMessagePrefix("kest invitation:");
const QString kDayForm = QStringLiteral("yyyyMMdd");

} // namespace

InvitationCode::InvitationCode(QByteArray secret)
    : m_secret(std::move(secret))
{
}

// Computes HMAC-SHA256, keyed by m_secret, over kMessagePrefix plus the message. The result is cut
// to its first kCheckBytes bytes and written as upper-case hex, so 8 bytes give the 16 characters
// that the pattern in read expects.
QByteArray InvitationCode::checkValue(const QByteArray &message) const
{
    const QByteArray keyed = kMessagePrefix + message;
    QByteArray mac(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state,
                                reinterpret_cast<const unsigned char *>(m_secret.constData()),
                                size_t(m_secret.size()));
    crypto_auth_hmacsha256_update(
        &state, reinterpret_cast<const unsigned char *>(keyed.constData()), quint64(keyed.size()));
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char *>(mac.data()));
    return mac.left(kCheckBytes).toHex().toUpper();
}

QString InvitationCode::payloadFor(qint64 visitId, const QDate &day) const
{
    // For visit 42 this gives "KESTINV-42-", then the day as eight digits, a hyphen and the
    // 16-character check value.
    const QByteArray signedPart = QByteArray(kPrefix.data()) + QByteArray::number(visitId) + '-'
        + day.toString(kDayForm).toLatin1();
    return QString::fromLatin1(signedPart + '-' + checkValue(signedPart));
}

bool InvitationCode::looksLikeCode(const QString &text)
{
    return text.trimmed().startsWith(kPrefix, Qt::CaseInsensitive);
}

InvitationCode::Reading InvitationCode::read(const QString &payload) const
{
    // A scanner may type the letters in either case; the code itself is upper case.
    const QString text = payload.trimmed().toUpper();
    // At most 18 digits keep the visit number within qint64 for toLongLong. The pattern is built
    // once, on first use.
    static const QRegularExpression shape(
        QStringLiteral("^KESTINV-([0-9]{1,18})-([0-9]{8})-([0-9A-F]{%1})$").arg(2 * kCheckBytes));
    Reading reading;
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) {
        reading.refusal = looksLikeCode(text)
            ? tr("The invitation code was read only in part. Scan it again.")
            : tr("This is not the code of an invitation.");
        return reading;
    }
    const QByteArray signedPart = QByteArray(kPrefix.data()) + match.captured(1).toLatin1() + '-'
        + match.captured(2).toLatin1();
    const QByteArray expected = checkValue(signedPart);
    const QByteArray given = match.captured(3).toLatin1();
    const QDate day = QDate::fromString(match.captured(2), kDayForm);
    // Compared in constant time: the check value is not to be found by trying.
    if (sodium_memcmp(expected.constData(), given.constData(), size_t(expected.size())) != 0
        || !day.isValid()) {
        reading.refusal = tr("This invitation code is not valid here: it was altered, or it was "
                             "not made at this site.");
        return reading;
    }
    reading.visitId = match.captured(1).toLongLong();
    reading.day = day;
    return reading;
}

} // namespace kest
