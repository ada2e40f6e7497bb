/*
 * Pass register panel: two fields take digits only, and Enter moves from From to To. stage()
 * checks the typed range, reads the entries through PassRegister, and builds the report stamped
 * with the desk clock's current time. Refresh empties both fields.
 */
#include "reports/PassRegisterPanel.h"

#include "data/Values.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "input/EnterMoves.h"
#include "reports/PassRegister.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace kest {

namespace {

QLineEdit *makeNumberField(QWidget *parent, const QString &name)
{
    // An 18-digit number is at most 999,999,999,999,999,999, which fits in a qint64.
    QLineEdit *field = makeLineEdit(parent, name, 18);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), field));
    return field;
}

} // namespace

PassRegisterPanel::PassRegisterPanel(DeskContext &ctx, QWidget *parent)
    : ReportPanel(ctx, ReportLayout::PassRegister, QStringLiteral("frmPassRegister"),
                  tr("PASS REGISTER"), parent)
    , m_from(makeNumberField(this, QStringLiteral("txtRegisterFrom")))
    , m_to(makeNumberField(this, QStringLiteral("txtRegisterTo")))
{
    addField(tr("From Gate Pass No"), m_from);
    addField(tr("To Gate Pass No"), m_to);
    addButtons(QStringLiteral("cmdRegisterPrint"), QStringLiteral("cmdRegisterRefresh"),
               QStringLiteral("cmdRegisterExit"));
    // Enter in From moves the focus to To.
    enterMoves().add(m_from, m_to);
}

void PassRegisterPanel::open()
{
    showAlone();
    m_from->setFocus(Qt::OtherFocusReason);
}

DbResult<StagedReport> PassRegisterPanel::stage() const
{
    StagedReport staged;
    staged.report.layout = ReportLayout::PassRegister;
    const std::optional<qint64> from = typedPassNumber(m_from->text());
    const std::optional<qint64> to = typedPassNumber(m_to->text());
    // This rejects an empty or unreadable number, a reversed range, and a span longer than
    // kMaxNumbers. From 1 to 100000 is 100000 numbers and passes, while To 100001 fails. The check
    // matches the cap in entries(), so the register is never shortened without telling the
    // operator.
    if (!from || !to || *from > *to || *to - *from >= PassRegister::kMaxNumbers) {
        staged.failedCheck = ReportCheck::GatePassNumber;
        return staged;
    }
    const auto entries = PassRegister(ctx().db).entries(*from, *to);
    if (!entries.ok())
        return entries.status();
    // The time the register was made comes from the desk clock and goes into the report's note.
    staged.report = PassRegister::report(entries.value, *from, *to, ctx().clock.now());
    return staged;
}

void PassRegisterPanel::resetFields()
{
    m_from->clear();
    m_to->clear();
}

} // namespace kest
