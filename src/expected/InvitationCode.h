#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDate>
#include <QString>
#include <optional>

namespace kest {

// The code of an invitation to an expected visit, sent to the visitor and scanned at the desk:
// "KESTINV-<visit number>-<yyyymmdd>-<check value>". The check value is keyed by the site's
// secret, the same as the gate pass codes', over a message that starts with a prefix of its
// own, so a pass code is never read as an invitation nor the other way round. Letters, digits
// and hyphens only, as a scanner types them.
class InvitationCode
{
    Q_DECLARE_TR_FUNCTIONS(InvitationCode)
public:
    static constexpr int kCheckBytes = 8;

    explicit InvitationCode(QByteArray secret);

    QString payloadFor(qint64 visitId, const QDate &day) const;

    // What a scanned (or typed) code says: the visit and its day, or why it is refused.
    struct Reading
    {
        std::optional<qint64> visitId;
        QDate day;
        QString refusal;
        bool ok() const { return visitId.has_value(); }
    };
    Reading read(const QString &payload) const;

    // A text that looks like an invitation code rather than a name typed.
    static bool looksLikeCode(const QString &text);

private:
    QByteArray checkValue(const QByteArray &message) const;

    QByteArray m_secret;
};

} // namespace kest
