#pragma once

#include "data/Sql.h"

#include <QSqlDatabase>
#include <QString>

namespace kest {

// What the desk mails about expected visits, as every desk shares it (kest_site_setting):
// each off unless set.
struct InvitationMailSettings
{
    // A visit announced with the visitor's mail address gets an invitation mailed to it.
    bool mailVisitor = false;
    // The site's address as the invitation gives it: a few lines, as typed.
    QString siteAddress;
    // The pass that welcomes an expected visitor sends the host's notice at once.
    bool notifyHostOnArrival = false;

    bool operator==(const InvitationMailSettings &) const = default;
};

class InvitationSettings
{
public:
    // The longest site address kept.
    static constexpr int kLongestAddress = 500;

    // `user`: who is named in the audit entries of a change.
    explicit InvitationSettings(QSqlDatabase db, QString user = {});

    DbResult<InvitationMailSettings> read() const;
    // Stores the settings in one transaction, with an audit entry for each one changed
    // (settings "invitation mail", "site address", "arrival notice").
    DbStatus write(const InvitationMailSettings &settings) const;

private:
    QSqlDatabase m_db;
    QString m_user;
};

} // namespace kest
