#pragma once

#include "data/VisitorDetails.h"

#include <QDateTime>
#include <QString>

namespace kest {

// One plain-text message to one address.
struct MailNotice
{
    QString to;
    QString subject;
    QString body;

    // The notice that a visitor is waiting: the subject is the moment it is sent
    // ("03-02-2026 / 09:15:00"), the body the visitor's details on one line, each item padded
    // with blanks so that it starts a line of its own in a fixed-width view.
    static MailNotice visitorWaiting(const QString &to, const VisitorDetails &visitor,
                                     const QDateTime &now);
};

} // namespace kest
