#pragma once

#include "expected/InvitationSettings.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QWidget;

namespace kest {

struct DeskContext;

// Admin > "Invitations...": whether visitors announced with a mail address are mailed their
// invitation, the site's address the invitation gives, and whether the host is told at once
// when an expected visitor arrives.
class InvitationSettingsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit InvitationSettingsDialog(const InvitationMailSettings &settings,
                                      QWidget *parent = nullptr);

    InvitationMailSettings settings() const;

    QCheckBox *mailVisitorBox() const { return m_mailVisitor; }
    QPlainTextEdit *siteAddressField() const { return m_siteAddress; }
    QCheckBox *arrivalNoticeBox() const { return m_arrivalNotice; }

private:
    QCheckBox *m_mailVisitor;
    QPlainTextEdit *m_siteAddress;
    QCheckBox *m_arrivalNotice;
};

// Shows the settings as stored and stores what the administrator changes (audited).
void askAndSetInvitationSettings(DeskContext &ctx, QWidget *parent);

} // namespace kest
