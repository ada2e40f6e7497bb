/*
 * Wraps PassRecords' reprint and void operations in the desk's messages. Each call builds a fresh
 * PassRecords from the context. reprint paints the slip through a callback that PassRecords calls
 * inside its transaction. askVoid checks that the pass is not void and that this user may void it,
 * then opens VoidPassDialog. The dialog's confirm stores the void and reports each refusal.
 * sayIfVoid is shared by every path that must first say a pass is void.
 */
#include "visitors/PassActions.h"

#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Titles.h"
#include "visitors/GatePassDocument.h"
#include "visitors/PassRecords.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kest {

namespace {

// No desk is passed, so the records use their default desk.
PassRecords records(DeskContext &ctx) { return PassRecords(ctx.db, ctx.clock, ctx.session); }

// Why the pass cannot be voided or printed again: it is void already.
bool sayIfVoid(DeskContext &ctx, qint64 gatePassNumber)
{
    const auto voided = records(ctx).voidOf(gatePassNumber);
    // A failed read also returns true: the caller stops after the error message, just as it does
    // for a void pass.
    if (!voided.ok()) {
        ctx.messenger.message(voided.error.text(), titleApp(), MessageIcon::Critical);
        return true;
    }
    if (voided.value) {
        ctx.messenger.message(PassRecords::voidedText(*voided.value), titleVersion(),
                              MessageIcon::Warning);
        return true;
    }
    return false;
}

} // namespace

bool PassActions::reprint(DeskContext &ctx, qint64 gatePassNumber, QPrinter *printer)
{
    // This callback runs inside PassRecords::reprint's transaction, after the copy row is
    // inserted. Its false result becomes the NotPrinted refusal. Without a printer, a
    // high-resolution QPrinter with default settings is used.
    const auto printed = records(ctx).reprint(gatePassNumber, [printer](const GatePassSlip &slip) {
        if (printer)
            return GatePassDocument(slip).paintOn(*printer);
        QPrinter systemPrinter(QPrinter::HighResolution);
        return GatePassDocument(slip).paintOn(systemPrinter);
    });
    if (printed.failed()) {
        ctx.messenger.message(printed.error.text(), titleApp(), MessageIcon::Critical);
        return false;
    }
    if (printed.refused()) {
        switch (*printed.refusal) {
        case PassRecords::ReprintRefusal::NotStored:
            ctx.messenger.message(
                QCoreApplication::translate("kest::PassActions", "Gate pass %1 is not stored.")
                    .arg(gatePassNumber),
                titleVersion(), MessageIcon::Warning);
            break;
        case PassRecords::ReprintRefusal::Voided:
            // The refusal carries no details, so the void is read again to word the message with
            // its date.
            sayIfVoid(ctx, gatePassNumber);
            break;
        case PassRecords::ReprintRefusal::NotPrinted:
            ctx.messenger.message(
                QCoreApplication::translate(
                    "kest::PassActions", "The printer could not be started: nothing was printed."),
                titleVersion(), MessageIcon::Warning);
            break;
        }
        return false;
    }
    ctx.messenger.message(
        QCoreApplication::translate("kest::PassActions", "Gate pass %1 printed again as %2.")
            .arg(gatePassNumber)
            .arg(printed.value.copyMark()),
        titleVersion(), MessageIcon::Information);
    return true;
}

void PassActions::askVoid(DeskContext &ctx, QWidget *parent, qint64 gatePassNumber,
                          std::function<void()> voided)
{
    // The void check comes before the permission check, so a void pass always gets the void
    // message, even for a user who may not void it.
    if (sayIfVoid(ctx, gatePassNumber))
        return;
    const auto allowed = records(ctx).mayVoid(gatePassNumber);
    if (!allowed.ok()) {
        ctx.messenger.message(allowed.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    if (!allowed.value) {
        ctx.messenger.message(
            QCoreApplication::translate("kest::PassActions",
                                        "Only the administrator, or the user who issued gate "
                                        "pass %1 on the day of the visit, may void it.")
                .arg(gatePassNumber),
            titleVersion(), MessageIcon::Warning);
        return;
    }
    // open() does not block, so askVoid returns at once and `voided` runs later, when the dialog
    // emits. WA_DeleteOnClose frees the dialog when it closes, and using the dialog as the
    // connection's context ends the connection with it.
    auto *dialog = new VoidPassDialog(ctx, gatePassNumber, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The pass number the signal carries is dropped, since the caller already knows it.
    QObject::connect(dialog, &VoidPassDialog::voided, dialog, [voided = std::move(voided)] {
        if (voided)
            voided();
    });
    dialog->open();
    dialog->activateWindow();
    // Focus goes to the reason field only after open(), so the first key typed lands in the
    // reason.
    dialog->reasonField()->setFocus();
}

VoidPassDialog::VoidPassDialog(DeskContext &ctx, qint64 gatePassNumber, QWidget *parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_number(gatePassNumber)
    , m_reason(makeLineEdit(this, QStringLiteral("txtVoidReason"), 200))
    , m_ok(makeButton(this, QStringLiteral("cmdVoidPassOk"), tr("&Void Pass")))
    , m_cancel(makeButton(this, QStringLiteral("cmdVoidPassCancel"), tr("Cancel")))
{
    setObjectName(QStringLiteral("frmVoidPass"));
    setWindowTitle(tr("Void Pass"));
    // Window modality blocks only the parent's window, not the rest of the desk.
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        makeLabel(this,
                  tr("Gate pass %1 will no longer let anyone in or out. The visit stays stored.")
                      .arg(gatePassNumber)));
    layout->addWidget(makeLabel(this, tr("&Reason"), m_reason));
    layout->addWidget(m_reason);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // As the default button, "Void Pass" is pressed by Enter in the reason field.
    m_ok->setDefault(true);
    setMinimumWidth(420);
    connect(m_ok, &QPushButton::clicked, this, &VoidPassDialog::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void VoidPassDialog::confirm()
{
    // voidPass checks the reason, the visit, the permission and an earlier void again, so anything
    // changed since askVoid opened the dialog is still caught.
    const auto done = records(m_ctx).voidPass(m_number, m_reason->text());
    if (done.failed()) {
        m_ctx.messenger.message(done.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    if (done.refused()) {
        switch (*done.refusal) {
        case PassRecords::VoidRefusal::NoReason:
            m_ctx.messenger.message(tr("Give the reason the pass is voided."), titleVersion(),
                                    MessageIcon::Information);
            m_reason->setFocus();
            // Returning without reject keeps the dialog open, so the user can type a reason.
            return;
        case PassRecords::VoidRefusal::AlreadyVoid:
            sayIfVoid(m_ctx, m_number);
            break;
        case PassRecords::VoidRefusal::NotStored:
            m_ctx.messenger.message(tr("Gate pass %1 is not stored.").arg(m_number), titleVersion(),
                                    MessageIcon::Warning);
            break;
        case PassRecords::VoidRefusal::NotAllowed:
            m_ctx.messenger.message(tr("Only the administrator, or the user who issued gate "
                                       "pass %1 on the day of the visit, may void it.")
                                        .arg(m_number),
                                    titleVersion(), MessageIcon::Warning);
            break;
        }
        // Every other refusal closes the dialog without emitting voided, so the caller's callback
        // does not run.
        reject();
        return;
    }
    m_ctx.messenger.message(tr("Gate pass %1 is void.").arg(m_number), titleVersion(),
                            MessageIcon::Information);
    // The signal is emitted before accept, so listeners run while the dialog still exists; accept
    // then closes it and the close deletes it.
    Q_EMIT voided(m_number);
    accept();
}

} // namespace kest
