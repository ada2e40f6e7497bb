#include "mail/MailNotice.h"

namespace kest {

namespace {

QString blanks(int count) { return QString(count, QLatin1Char(' ')); }

} // namespace

MailNotice MailNotice::visitorWaiting(const QString &to, const VisitorDetails &visitor,
                                      const QDateTime &now)
{
    MailNotice notice;
    notice.to = to;
    notice.subject = now.toString(QStringLiteral("MM-dd-yyyy")) + QStringLiteral(" / ")
        + now.toString(QStringLiteral("HH:mm:ss"));
    // The texts and their blanks are the notice's own: the blanks make a fixed-width mail
    // reader break the one line into one line per item.
    notice.body = blanks(13) + QStringLiteral("This Person wants to meet you ") + blanks(29)
        + QStringLiteral("First Name") + QStringLiteral("=") + visitor.firstName + blanks(25)
        + QStringLiteral("Middle Name") + QStringLiteral("=") + visitor.middleName
        + QStringLiteral("    Last Name") + QStringLiteral("=") + visitor.lastName
        + QStringLiteral("         Company") + QStringLiteral(" =") + visitor.company + blanks(39)
        + QStringLiteral("Address") + QStringLiteral("=") + visitor.address + blanks(2)
        + QStringLiteral("Contact Number ") + QStringLiteral("=") + visitor.contactNumber
        + blanks(35) + QStringLiteral("Date") + QStringLiteral("=") + visitor.meetingDate;
    return notice;
}

} // namespace kest
