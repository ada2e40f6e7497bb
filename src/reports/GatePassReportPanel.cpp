#include "reports/GatePassReportPanel.h"

#include "data/Values.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "input/EnterMoves.h"
#include "input/FocusEvents.h"
#include "reports/ReportLookups.h"

#include <QComboBox>
#include <QRegularExpressionValidator>

namespace kest {

namespace {

// A gate pass number as typed: digits only, as many as a stored number can have.
QComboBox *makePassList(QWidget *parent, const QString &name)
{
    QComboBox *box = makeComboBox(parent, name, true);
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), box));
    return box;
}

} // namespace

GatePassReportPanel::GatePassReportPanel(DeskContext &ctx, QWidget *parent)
    : ReportPanel(ctx, ReportLayout::GatePassWise, QStringLiteral("frmGatepassReport"),
                  tr("GATE PASS REPORT"), parent)
    , m_from(makePassList(this, QStringLiteral("txtGatepassNoFrom")))
    , m_to(makePassList(this, QStringLiteral("txtGatepassNoTo")))
{
    addField(tr("From Gate Pass No"), m_from);
    addField(tr("To Gate Pass No"), m_to);
    addButtons(QStringLiteral("cmdGatepassReportPrint"), QStringLiteral("cmdGatepassReportRefresh"),
               QStringLiteral("cmdGatepassReportExit"));

    enterMoves().add(m_from, m_to);
    FocusEvents::onFocusIn(m_from, [this] { fillFromList(); });
    FocusEvents::onFocusOut(m_from, [this] { fillToList(); });
}

void GatePassReportPanel::open()
{
    showAlone();
    // The list is filled here too: a field that has the focus already gets no focus event.
    fillFromList();
    m_from->setFocus(Qt::OtherFocusReason);
}

void GatePassReportPanel::fillFromList()
{
    if (const auto numbers = ReportLookups(ctx().db).latestPassNumbers(); found(numbers))
        replaceItems(m_from, numbers.value);
}

void GatePassReportPanel::fillToList()
{
    const std::optional<qint64> from = typedPassNumber(m_from->currentText());
    // Without a From number there is nothing to offer: the To list stays empty.
    if (!from) {
        replaceItems(m_to, {});
        return;
    }
    if (const auto numbers = ReportLookups(ctx().db).passNumbersFrom(*from); found(numbers))
        replaceItems(m_to, numbers.value);
}

DbResult<StagedReport> GatePassReportPanel::stage() const
{
    return ReportStaging(ctx().db).gatePassWise({m_from->currentText(), m_to->currentText()});
}

void GatePassReportPanel::resetFields()
{
    empty(m_from);
    empty(m_to);
}

} // namespace kest
