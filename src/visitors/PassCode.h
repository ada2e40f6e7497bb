#pragma once

#include "data/Sql.h"
#include "expected/InvitationCode.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace kest {

// The code printed on a gate pass as a QR code: "KEST-<pass number>-<check value>". The check
// value is an HMAC-SHA-256 of the first part, keyed by this site's own secret and cut to 8 bytes
// (16 hex digits), so a mistyped, altered or forged code, or a pass of another site, is
// refused. Letters, digits and hyphens only: a scanner typing it as keys meets no layout trouble
// and the QR code stays small (its alphanumeric mode).
class PassCode
{
    Q_DECLARE_TR_FUNCTIONS(PassCode)
public:
    static constexpr int kSecretBytes = 32;
    static constexpr int kCheckBytes = 8;

    explicit PassCode(QByteArray secret = {});

    // The site's secret, stored once in the database by the first desk that needs it and read
    // from there by every desk afterwards. It is never shown or logged.
    static DbResult<PassCode> ofDatabase(const QSqlDatabase &db);

    QString payloadFor(qint64 gatePassNumber) const;
    // The codes of invitations to expected visits, keyed by the same secret.
    InvitationCode invitationCode() const { return InvitationCode(m_secret); }
    // The key itself, for the desk's owner-only copy kept for an outage only.
    QByteArray key() const { return m_secret; }

    // What a scanned (or typed) code says: the pass number, or why it is refused.
    struct Reading
    {
        std::optional<qint64> gatePassNumber;
        QString refusal;
        bool ok() const { return gatePassNumber.has_value(); }
    };
    Reading read(const QString &payload) const;

    // A text that looks like a code rather than a typed number.
    static bool looksLikeCode(const QString &text);

    // The code printed on a provisional pass (issued while no server answered):
    // "KESTP-<provisional number>-<check value>", in capitals, keyed with the same secret. It
    // never reads as the code of a numbered pass, nor the reverse: the prefix differs and the
    // check value covers it.
    QString provisionalPayloadFor(const QString &provisionalNumber) const;
    // What a scanned provisional code says: the provisional number (in capitals), or why it is
    // refused.
    struct ProvisionalReading
    {
        QString provisionalNumber;
        QString refusal;
        bool ok() const { return !provisionalNumber.isEmpty(); }
    };
    ProvisionalReading readProvisional(const QString &payload) const;
    static bool looksLikeProvisionalCode(const QString &text);

private:
    QByteArray checkValue(const QByteArray &message) const;

    QByteArray m_secret;
};

} // namespace kest
