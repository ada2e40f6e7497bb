/*
 * Builds and checks the codes printed on gate passes. ofDatabase reads this site's secret from
 * kest_secret, creating it the first time, and each PassCode keeps it. Every payload is a prefix
 * and a number followed by a check value. checkValue makes that check value, and the read
 * functions recompute it from the scanned text and compare. A code therefore reads only where the
 * same stored secret produced it.
 */
#include "visitors/PassCode.h"

#include "data/Connection.h"
#include "data/Transaction.h"

#include <QRegularExpression>
#include <sodium.h>

namespace kest {

namespace {

const QString kSecretName = QStringLiteral("gate_pass_code");
const QString kSelectSecret = QStringLiteral("select value from kest_secret where name = ?");
// Two desks making the first secret at once: the second insert does nothing and both read the
// one stored.
const QString kInsertSecret = QStringLiteral(
    "insert into kest_secret (name, value) values (?, ?) on conflict (name) do nothing");

const QLatin1String kPrefix("KEST-");
const QLatin1String kProvisionalPrefix("KESTP-");

} // namespace

PassCode::PassCode(QByteArray secret)
    : m_secret(std::move(secret))
{
}

DbResult<PassCode> PassCode::ofDatabase(const QSqlDatabase &db)
{
    // The stored value is hex text; it is decoded to bytes. No row means no value.
    const auto read = [&]() {
        return queryFirstRow(db, kSelectSecret, {kSecretName}, [](const QSqlQuery &query) {
            return QByteArray::fromHex(query.value(0).toString().toLatin1());
        });
    };
    auto stored = read();
    if (!stored.ok())
        return stored.status();
    if (!stored.value) {
        // libsodium must be initialised before randombytes_buf fills the new 32-byte secret.
        if (sodium_init() < 0)
            return DbStatus(makeError(tr("The random number source could not be started.")));
        QByteArray secret(kSecretBytes, Qt::Uninitialized);
        randombytes_buf(secret.data(), size_t(secret.size()));
        // Re-running the insert after a commit does no harm: a row that already exists makes it do
        // nothing.
        const DbStatus inserted = withReconnect(db, Rerun::EvenAfterCommit, [&] {
            return runChange(db, kInsertSecret, {kSecretName, QString::fromLatin1(secret.toHex())})
                .status();
        });
        // The local bytes are wiped at once. The secret that is used is the one read back from the
        // table.
        sodium_memzero(secret.data(), size_t(secret.size()));
        if (!inserted.ok())
            return inserted;
        // Reading back makes a desk that lost a race with another adopt the other desk's secret,
        // so all desks sign with the same one.
        stored = read();
        if (!stored.ok())
            return stored.status();
    }
    // A stored value that does not decode to exactly kSecretBytes (32) bytes is refused rather
    // than used as a key.
    if (!stored.value || stored.value->size() != kSecretBytes)
        return DbStatus(makeError(tr("The key of the gate pass codes is damaged.")));
    return PassCode(*stored.value);
}

QByteArray PassCode::checkValue(const QByteArray &message) const
{
    QByteArray mac(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state,
                                reinterpret_cast<const unsigned char *>(m_secret.constData()),
                                size_t(m_secret.size()));
    crypto_auth_hmacsha256_update(&state,
                                  reinterpret_cast<const unsigned char *>(message.constData()),
                                  quint64(message.size()));
    crypto_auth_hmacsha256_final(&state, reinterpret_cast<unsigned char *>(mac.data()));
    // Only the first kCheckBytes (8) of the 32 HMAC bytes are kept, as 16 upper-case hex digits.
    return mac.left(kCheckBytes).toHex().toUpper();
}

QString PassCode::payloadFor(qint64 gatePassNumber) const
{
    // For pass 42 the signed part is "KEST-42" and the payload is "KEST-42-" followed by 16 hex
    // digits. QByteArray::number writes no leading zeros.
    const QByteArray signedPart = QByteArray(kPrefix.data()) + QByteArray::number(gatePassNumber);
    return QString::fromLatin1(signedPart + '-' + checkValue(signedPart));
}

bool PassCode::looksLikeCode(const QString &text)
{
    // Only the prefix is tested. A provisional code does not match, because its fifth character is
    // "P", not "-".
    return text.trimmed().startsWith(kPrefix, Qt::CaseInsensitive);
}

PassCode::Reading PassCode::read(const QString &payload) const
{
    // A scanner may type the letters in either case; the code itself is upper case.
    const QString text = payload.trimmed().toUpper();
    // At most 18 digits are allowed, so the captured number always fits in qint64.
    static const QRegularExpression shape(
        QStringLiteral("^KEST-([0-9]{1,18})-([0-9A-F]{%1})$").arg(2 * kCheckBytes));
    // Matches any beginning of a valid code, such as "KEST", "KEST-" or "KEST-42-ABC" (at most 15
    // hex digits), so a cut-off scan gets its own message.
    static const QRegularExpression cut(
        QStringLiteral("^KEST(-[0-9]*(-[0-9A-F]{0,%1})?)?$").arg(2 * kCheckBytes - 1));
    Reading reading;
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) {
        reading.refusal = cut.match(text).hasMatch()
            ? tr("The code was read only in part. Scan the pass again.")
            : tr("This is not the code of a gate pass.");
        return reading;
    }
    // The digits are signed exactly as scanned, so a zero-padded "KEST-042-…" fails the check even
    // though 42 is valid.
    const QByteArray signedPart = QByteArray(kPrefix.data()) + match.captured(1).toLatin1();
    const QByteArray expected = checkValue(signedPart);
    const QByteArray given = match.captured(2).toLatin1();
    // Compared in constant time: the check value is not to be found by trying.
    if (sodium_memcmp(expected.constData(), given.constData(), size_t(expected.size())) != 0) {
        reading.refusal = tr("This gate pass code is not valid here: it was altered, or the pass "
                             "was not printed at this site.");
        return reading;
    }
    reading.gatePassNumber = match.captured(1).toLongLong();
    return reading;
}

QString PassCode::provisionalPayloadFor(const QString &provisionalNumber) const
{
    // The number is trimmed and put in capitals before signing, as readProvisional puts the whole
    // text in capitals before recomputing.
    const QByteArray signedPart =
        QByteArray(kProvisionalPrefix.data()) + provisionalNumber.trimmed().toUpper().toUtf8();
    return QString::fromUtf8(signedPart + '-' + checkValue(signedPart));
}

bool PassCode::looksLikeProvisionalCode(const QString &text)
{
    return text.trimmed().startsWith(kProvisionalPrefix, Qt::CaseInsensitive);
}

PassCode::ProvisionalReading PassCode::readProvisional(const QString &payload) const
{
    const QString text = payload.trimmed().toUpper();
    // A desk's name: letters, digits, dots, hyphens and underscores, as host names have.
    static const QRegularExpression shape(
        QStringLiteral("^KESTP-(P-[0-9A-Z._-]+-[1-9][0-9]{0,17})-([0-9A-F]{%1})$")
            .arg(2 * kCheckBytes));
    ProvisionalReading reading;
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) {
        reading.refusal = tr("This is not the code of a provisional gate pass.");
        return reading;
    }
    const QByteArray signedPart =
        QByteArray(kProvisionalPrefix.data()) + match.captured(1).toUtf8();
    const QByteArray expected = checkValue(signedPart);
    const QByteArray given = match.captured(2).toLatin1();
    if (sodium_memcmp(expected.constData(), given.constData(), size_t(expected.size())) != 0) {
        reading.refusal = tr("This gate pass code is not valid here: it was altered, or the pass "
                             "was not printed at this site.");
        return reading;
    }
    reading.provisionalNumber = match.captured(1);
    return reading;
}

} // namespace kest
