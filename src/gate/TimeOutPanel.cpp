#include "gate/TimeOutPanel.h"

#include "data/Logging.h"
#include "data/Values.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Palette.h"
#include "desk/Titles.h"
#include "visitors/PassActions.h"
#include "visitors/PassCode.h"
#include "visitors/ProvisionalJournal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kest {

namespace {
const char *const kChoosePass =
    QT_TRANSLATE_NOOP("kest::TimeOutPanel", "Choose a gate pass to see the items carried.");
const char *const kNoItems =
    QT_TRANSLATE_NOOP("kest::TimeOutPanel", "No items are recorded for this gate pass.");
} // namespace

TimeOutPanel::TimeOutPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmTimeOut"), tr("OUT TIME "), parent)
    , m_passList(makeComboBox(this, QStringLiteral("txtEnterGatePassNumber"), false,
                              tr("Today's gate passes without a time out")))
    , m_timeOut(makeLineEdit(this, QStringLiteral("txttimeout")))
    , m_exitDate(makeLineEdit(this, QStringLiteral("txtExitDate")))
    , m_itemsGrid(new QGridLayout)
    , m_itemsNote(makeLabel(this, tr(kChoosePass)))
    , m_ok(makeButton(this, QStringLiteral("cmdVisitorTimeouOk"), tr("OK")))
    , m_exit(makeButton(this, QStringLiteral("cmdVisitorTimeourExit"), tr("Exit")))
    , m_reprint(makeButton(this, QStringLiteral("cmdTimeOutReprint"), tr("Re&print")))
    , m_voidPass(makeButton(this, QStringLiteral("cmdTimeOutVoidPass"), tr("&Void Pass")))
{
    m_timeOut->setReadOnly(true);
    m_exitDate->setReadOnly(true);
    m_timeOut->setFocusPolicy(Qt::NoFocus);
    m_exitDate->setFocusPolicy(Qt::NoFocus);
    m_itemsNote->setStyleSheet(palette::styleSheet(QStringLiteral("color: {muted};")));

    auto *grid = new QGridLayout;
    grid->addWidget(makeLabel(this, tr("Enter Gate Pass Number"), m_passList), 0, 0);
    grid->addWidget(m_passList, 0, 1);
    grid->addWidget(makeLabel(this, tr("Time Out"), m_timeOut), 1, 0);
    grid->addWidget(m_timeOut, 1, 1);
    grid->addWidget(makeLabel(this, tr("Exit Date"), m_exitDate), 2, 0);
    grid->addWidget(m_exitDate, 2, 1);
    grid->setColumnStretch(1, 1);

    auto *items = new QGroupBox(tr("Items carried (tick the items taken out)"), this);
    auto *itemsLayout = new QVBoxLayout(items);
    m_itemsNote->setParent(items);
    itemsLayout->addWidget(m_itemsNote);
    itemsLayout->addLayout(m_itemsGrid);
    m_itemsGrid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_reprint);
    buttons->addWidget(m_voidPass);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_exit);

    body()->addLayout(grid);
    body()->addWidget(items);
    body()->addLayout(buttons);
    setMinimumWidth(440);

    // The field also takes what a scanner types (the pass's code and Enter) or a number typed
    // by hand; nothing typed is added to the list.
    m_passList->setEditable(true);
    m_passList->setInsertPolicy(QComboBox::NoInsert);
    m_passList->setCompleter(nullptr);
    // Keys reach the combo box, the focus widget, which hands them to its text on its own.
    m_passList->installEventFilter(this);

    connect(m_passList, &QComboBox::currentIndexChanged, this,
            &TimeOutPanel::showItemsOfChosenPass);
    connect(m_ok, &QPushButton::clicked, this, &TimeOutPanel::takeTypedPass);
    connect(m_exit, &QPushButton::clicked, this, &Panel::hidePanel);
    connect(m_reprint, &QPushButton::clicked, this, &TimeOutPanel::reprintPass);
    connect(m_voidPass, &QPushButton::clicked, this, &TimeOutPanel::voidPass);
}

TimeOutPanel::~TimeOutPanel() = default;

qint64 TimeOutPanel::passInField()
{
    const QString text = m_passList->currentText().trimmed();
    std::optional<qint64> number = typedPassNumber(text);
    // A scanned code names its pass as well.
    if (!number && PassCode::looksLikeCode(text)) {
        const auto code = PassCode::ofDatabase(ctx().db);
        if (code.ok()) {
            const PassCode::Reading reading = code.value.read(text);
            if (reading.ok())
                number = reading.gatePassNumber;
        }
    }
    if (!number || *number <= 0) {
        ctx().messenger.message(tr("Select the Gate Pass Number!"), titleVersion(),
                                MessageIcon::Information);
        m_passList->setFocus();
        return 0;
    }
    return *number;
}

void TimeOutPanel::reprintPass()
{
    if (const qint64 number = passInField())
        PassActions::reprint(ctx(), number, m_slipPrinter);
}

void TimeOutPanel::voidPass()
{
    if (const qint64 number = passInField())
        PassActions::askVoid(ctx(), this, number, [this] { fillOpenPasses(); });
}

void TimeOutPanel::prepareAtStartUp()
{
    showCurrentTime();
    m_exitDate->setText(formatDate(ctx().clock.today(), DateForm::MonthDayYearHyphen));
}

void TimeOutPanel::showCurrentTime() { m_timeOut->setText(formatTime(ctx().clock.time())); }

void TimeOutPanel::open()
{
    showAlone();
    showCurrentTime();
    m_exitDate->setText(formatDate(ctx().clock.today(), DateForm::MonthDayYearHyphen));
    fillOpenPasses();
    m_passList->setFocus();
}

void TimeOutPanel::fillOpenPasses()
{
    const auto open = VisitStore(ctx().db).openPasses(ctx().clock.today());
    {
        // The list is filled anew each time, so no number is offered twice.
        const QSignalBlocker blocker(m_passList);
        m_passList->clear();
        for (const qint64 number : open.value)
            m_passList->addItem(QString::number(number));
        m_passList->setCurrentIndex(-1);
    }
    clearItems(tr(kChoosePass));
    if (!open.ok())
        ctx().messenger.message(open.error.text(), titleApp(), MessageIcon::Critical);
}

bool TimeOutPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_passList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // An Enter on the empty field says nothing; "OK" there asks for a pass.
            if (!m_passList->currentText().trimmed().isEmpty())
                takeTypedPass();
            return true;
        }
    }
    if (watched == m_passList && event->type() == QEvent::FocusOut) {
        // Leaving the field (for OK, say) would have the combo box choose the number typed
        // from its list, and show its items only as the time out is recorded: the typed text
        // is taken by Enter or OK, which show the items first.
        const QSignalBlocker quiet(m_passList->lineEdit());
        m_passList->event(event);
        return true;
    }
    return Panel::eventFilter(watched, event);
}

bool TimeOutPanel::passShown(const QString &text) const
{
    const int index = m_passList->currentIndex();
    return index >= 0 && !text.isEmpty() && m_passList->itemText(index) == text;
}

void TimeOutPanel::takeTypedPass()
{
    const QString text = m_passList->currentText().trimmed();
    // The pass whose items are on show (chosen from the list, or found by the first Enter or
    // OK): the visitor leaves.
    if (passShown(text) || text.isEmpty()) {
        recordTimeOut();
        return;
    }
    // A number typed or a code scanned: its items are shown first, so that none is left
    // "not returned" unseen; the next Enter or OK records the time out.
    findPass(text);
}

bool TimeOutPanel::findPass(const QString &typed)
{
    const QString text = typed.trimmed();
    if (m_passList->currentText() != text)
        m_passList->setEditText(text);
    // Whatever happens, the next scan replaces the text instead of adding to it.
    const auto selectText = qScopeGuard([this] { m_passList->lineEdit()->selectAll(); });
    const auto found = gateExit().find(text);
    if (!found.ok()) {
        ctx().messenger.message(found.error.text(), titleApp(), MessageIcon::Critical);
        return false;
    }
    using Outcome = GatePassFound::Outcome;
    const GatePassFound &pass = found.value;
    switch (pass.outcome) {
    case Outcome::NotAPassCode:
        ctx().messenger.message(tr("This is not the code of a gate pass."), titleVersion(),
                                MessageIcon::Warning);
        return false;
    case Outcome::CodeRefused:
    case Outcome::Voided:
        ctx().messenger.message(pass.codeRefusal, titleVersion(), MessageIcon::Warning);
        return false;
    case Outcome::NotStored:
        ctx().messenger.message(tr("Gate pass %1 is not stored.").arg(pass.gatePassNumber),
                                titleVersion(), MessageIcon::Warning);
        return false;
    case Outcome::AlreadyOut:
        ctx().messenger.message(
            alreadyOut(
                tr("Gate pass %1 is already timed out: the visitor left at %2 (pass of %3)."),
                pass),
            titleVersion(), MessageIcon::Information);
        return false;
    case Outcome::ReturningItems:
        ctx().messenger.message(
            alreadyOut(tr("Gate pass %1 is already timed out: the visitor left at %2 (pass of %3). "
                          "Items of this pass are still on site: tick those going out now and "
                          "confirm."),
                       pass),
            titleVersion(), MessageIcon::Information);
        break;
    case Outcome::Leaving:
        break;
    }
    // A pass left open on an earlier day is not in today's list: it joins it (a provisional
    // pass under its provisional number).
    const QString number = pass.provisionalNumber.isEmpty() ? QString::number(pass.gatePassNumber)
                                                            : pass.provisionalNumber;
    int index = m_passList->findText(number);
    {
        const QSignalBlocker blocker(m_passList);
        if (index < 0) {
            m_passList->addItem(number);
            index = m_passList->count() - 1;
        }
        m_passList->setCurrentIndex(index);
    }
    showItems(pass.items);
    m_foundByEnter = pass.gatePassNumber;
    m_foundNamedBy = pass.namedBy;
    m_returningItems = pass.outcome == Outcome::ReturningItems;
    m_foundProvisional = pass.provisionalNumber;
    return true;
}

QString TimeOutPanel::alreadyOut(const QString &sentence, const GatePassFound &found)
{
    const QString number = found.provisionalNumber.isEmpty() ? QString::number(found.gatePassNumber)
                                                             : found.provisionalNumber;
    return sentence.arg(number).arg(
        formatTime(found.pass->timeOut.value_or(QTime())),
        formatDate(found.pass->meetingDate, DateForm::DayMonthYearHyphen));
}

GateExit TimeOutPanel::gateExit()
{
    return GateExit(ctx().db, ctx().clock, ctx().session, journal());
}

ProvisionalJournal *TimeOutPanel::journal()
{
    if (!m_journal) {
        const QString path = ProvisionalJournal::defaultPath();
        // A desk of a site that never allowed provisional passes keeps no journal.
        if (!QFileInfo::exists(path))
            return nullptr;
        m_journal = std::make_unique<ProvisionalJournal>(path, ProvisionalJournal::localDeskName());
    }
    if (const QString error = m_journal->open(); !error.isEmpty()) {
        qCWarning(lcDb).noquote() << "the desk's journal could not be opened:" << error;
        return nullptr;
    }
    return m_journal.get();
}

QList<CarriedItem> TimeOutPanel::tickedItems() const
{
    QList<CarriedItem> ticked;
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes.at(i)->isChecked())
            ticked.append(m_items.at(i));
    }
    return ticked;
}

void TimeOutPanel::clearReturnedItems()
{
    const qint64 number = *m_foundByEnter;
    if (const DbStatus cleared =
            gateExit().clearReturnedItems(number, tickedItems(), ctx().session.userName);
        !cleared.ok()) {
        ctx().messenger.message(cleared.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    ctx().messenger.message(tr("The items ticked are cleared from gate pass %1.").arg(number),
                            titleVersion(), MessageIcon::Information);
    {
        const QSignalBlocker blocker(m_passList);
        m_passList->removeItem(m_passList->currentIndex());
        m_passList->setCurrentIndex(-1);
    }
    clearItems(tr(kChoosePass));
}

void TimeOutPanel::clearItems(const QString &note)
{
    m_foundByEnter.reset();
    m_foundNamedBy = PassNamedBy::Number;
    m_returningItems = false;
    m_foundProvisional.clear();
    qDeleteAll(m_boxes);
    qDeleteAll(m_labels);
    m_boxes.clear();
    m_labels.clear();
    m_items.clear();
    m_itemsNote->setText(note);
    m_itemsNote->show();
}

void TimeOutPanel::showItemsOfChosenPass()
{
    if (m_passList->currentIndex() < 0) {
        clearItems(tr(kChoosePass));
        return;
    }
    // A provisional pass found earlier and chosen again: its items are in the journal.
    if (ProvisionalJournal::looksLikeProvisionalNumber(m_passList->currentText())) {
        findPass(m_passList->currentText());
        return;
    }
    const auto items = gateExit().itemsOf(leadingNumber(m_passList->currentText()));
    if (!items.ok()) {
        clearItems(tr(kNoItems));
        ctx().messenger.message(items.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    showItems(items.value);
}

void TimeOutPanel::showItems(const QList<ExitItem> &items)
{
    clearItems(tr(kNoItems));
    for (const ExitItem &item : items) {
        const int i = int(m_items.size());
        QString caption = item.item.serial;
        auto *box = new QCheckBox(caption.replace(QLatin1Char('&'), QLatin1String("&&")), this);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        auto *label =
            makeLabel(this, item.item.description, box, QStringLiteral("Label4(%1)").arg(i));
        box->setEnabled(item.tickable);
        box->setChecked(item.leaving);
        // A click ticks a box and leaves the focus in the pass field, where the next Enter
        // confirms; Tab still reaches the boxes.
        box->setFocusPolicy(Qt::TabFocus);
        m_itemsGrid->addWidget(box, i, 0);
        m_itemsGrid->addWidget(label, i, 1);
        m_items.append(item.item);
        m_boxes.append(box);
        m_labels.append(label);
    }
    m_itemsNote->setVisible(m_items.isEmpty());
}

void TimeOutPanel::recordTimeOut()
{
    if (m_returningItems && m_foundByEnter) {
        clearReturnedItems();
        return;
    }
    if (m_passList->currentIndex() < 0) {
        ctx().messenger.message(tr("Select the Gate Pass Number!"), titleVersion(),
                                MessageIcon::Information);
        m_passList->setFocus();
        return;
    }
    if (!m_foundProvisional.isEmpty() && m_passList->currentText() == m_foundProvisional) {
        recordProvisionalTimeOut();
        return;
    }
    const qint64 number = leadingNumber(m_passList->currentText());
    // A pass found by its code and still on show was scanned; one chosen from the list or
    // typed was named by its number.
    const PassNamedBy namedBy = m_foundByEnter == number ? m_foundNamedBy : PassNamedBy::Number;
    const auto recorded = gateExit().recordExit(number, tickedItems(), namedBy);
    if (!recorded.ok()) {
        ctx().messenger.message(recorded.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    m_timeOut->setText(formatTime(recorded.value));
    ctx().messenger.message(tr("Visitor time out & Exit Date is inserted!"), titleVersion(),
                            MessageIcon::Information);
    // The list is emptied; opening the panel again lists the passes still open.
    {
        const QSignalBlocker blocker(m_passList);
        m_passList->clear();
    }
    clearItems(tr(kChoosePass));
    showCurrentTime();
}

void TimeOutPanel::recordProvisionalTimeOut()
{
    const QString provisional = m_foundProvisional;
    const auto recorded = gateExit().recordProvisionalExit(provisional, tickedItems());
    if (!recorded.ok()) {
        // Timed out or sent meanwhile: found again, it shows as it is now (a pass timed out
        // already is said so by findPass).
        if (!findPass(provisional))
            return;
        if (m_foundProvisional.isEmpty() && m_foundByEnter) {
            ctx().messenger.message(tr("The provisional pass %1 was sent to the database "
                                       "meanwhile as gate pass %2: confirm its time out again.")
                                        .arg(provisional)
                                        .arg(*m_foundByEnter),
                                    titleVersion(), MessageIcon::Information);
        } else {
            ctx().messenger.message(recorded.error.text(), titleApp(), MessageIcon::Critical);
        }
        return;
    }
    m_timeOut->setText(formatTime(recorded.value));
    ctx().messenger.message(tr("The time out of provisional pass %1 is recorded on this desk; "
                               "it will be sent to the database with the pass.")
                                .arg(provisional),
                            titleVersion(), MessageIcon::Information);
    {
        const QSignalBlocker blocker(m_passList);
        m_passList->clear();
    }
    clearItems(tr(kChoosePass));
    showCurrentTime();
}

} // namespace kest
