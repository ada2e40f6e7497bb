/*
 * Shows the invitation settings in a modal dialog and stores them only when the desk accepts a
 * real change. askAndSetInvitationSettings reads the stored settings and hands them to the dialog
 * to preset its fields. It compares what settings() returns with the stored values before writing
 * with the session user, who is named in the audit entries.
 */
#include "expected/InvitationSettingsDialog.h"

#include "desk/DeskContext.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace kest {

InvitationSettingsDialog::InvitationSettingsDialog(const InvitationMailSettings &settings,
                                                   QWidget *parent)
    : QDialog(parent)
    , m_mailVisitor(new QCheckBox(tr("&Mail an invitation to the visitor"), this))
    , m_siteAddress(new QPlainTextEdit(this))
    , m_arrivalNotice(
          new QCheckBox(tr("&Notify the host at once when an expected visitor arrives"), this))
{
    setObjectName(QStringLiteral("frmInvitations"));
    setWindowTitle(tr("Invitations"));
    m_mailVisitor->setObjectName(QStringLiteral("chkMailInvitation"));
    m_siteAddress->setObjectName(QStringLiteral("txtSiteAddress"));
    m_arrivalNotice->setObjectName(QStringLiteral("chkArrivalNotice"));
    m_mailVisitor->setChecked(settings.mailVisitor);
    m_siteAddress->setPlainText(settings.siteAddress);
    // Tab leaves the address box instead of typing a tab into the address.
    m_siteAddress->setTabChangesFocus(true);
    m_arrivalNotice->setChecked(settings.notifyHostOnArrival);

    auto *explanation =
        new QLabel(tr("A visitor announced with a mail address (at the desk, from a file or from a "
                      "calendar) gets the day, the host, the site's address and a QR code of the "
                      "invitation to show at the desk."),
                   this);
    explanation->setWordWrap(true);
    auto *addressLabel = new QLabel(tr("Site &address:"), this);
    addressLabel->setBuddy(m_siteAddress);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_mailVisitor);
    layout->addWidget(addressLabel);
    layout->addWidget(m_siteAddress);
    layout->addWidget(m_arrivalNotice);
    layout->addWidget(buttons);
}

InvitationMailSettings InvitationSettingsDialog::settings() const
{
    InvitationMailSettings settings;
    settings.mailVisitor = m_mailVisitor->isChecked();
    // Applies the same trimming and cut as InvitationSettings::write, so an address that comes
    // back unchanged compares equal to the stored value.
    settings.siteAddress =
        m_siteAddress->toPlainText().trimmed().left(InvitationSettings::kLongestAddress);
    settings.notifyHostOnArrival = m_arrivalNotice->isChecked();
    return settings;
}

void askAndSetInvitationSettings(DeskContext &ctx, QWidget *parent)
{
    // Reading needs no user. If the read fails, the error is shown and no dialog opens.
    const auto stored = InvitationSettings(ctx.db).read();
    if (!stored.ok()) {
        ctx.messenger.message(stored.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    InvitationSettingsDialog dialog(stored.value, parent);
    // Cancelling, or accepting without a change, writes nothing, so no audit entry is made.
    if (dialog.exec() != QDialog::Accepted || dialog.settings() == stored.value)
        return;
    const DbStatus written =
        InvitationSettings(ctx.db, ctx.session.userName).write(dialog.settings());
    if (!written.ok())
        ctx.messenger.message(written.error.text(), titleApp(), MessageIcon::Critical);
}

} // namespace kest
