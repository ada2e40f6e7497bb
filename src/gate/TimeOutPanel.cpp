#include "gate/TimeOutPanel.h"

#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Palette.h"
#include "desk/Titles.h"
#include "data/Values.h"
#include "gate/ItemsNotReturned.h"
#include "visitors/PassCode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace kest {

namespace {
const char *const kChoosePass = QT_TRANSLATE_NOOP("kest::TimeOutPanel",
                                                  "Choose a gate pass to see the items carried.");
const char *const kNoItems = QT_TRANSLATE_NOOP("kest::TimeOutPanel",
                                               "No items are recorded for this gate pass.");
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

std::optional<qint64> TimeOutPanel::numberOfTypedPass(const QString &text)
{
    static const QRegularExpression typedNumber(QStringLiteral("^[0-9]{1,18}$"));
    if (typedNumber.match(text).hasMatch())
        return text.toLongLong();
    QString refusal = tr("This is not the code of a gate pass.");
    if (PassCode::looksLikeCode(text)) {
        const auto code = PassCode::ofDatabase(ctx().db);
        if (!code.ok()) {
            ctx().messenger.message(code.error.text(), titleApp(), MessageIcon::Critical);
            return std::nullopt;
        }
        const PassCode::Reading reading = code.value.read(text);
        if (reading.ok())
            return reading.gatePassNumber;
        refusal = reading.refusal;
    }
    ctx().messenger.message(refusal, titleVersion(), MessageIcon::Warning);
    return std::nullopt;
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
    const std::optional<qint64> number = numberOfTypedPass(text);
    if (!number)
        return false;
    const auto found = VisitStore(ctx().db).passAtGate(*number);
    if (!found.ok()) {
        ctx().messenger.message(found.error.text(), titleApp(), MessageIcon::Critical);
        return false;
    }
    if (!found.value) {
        ctx().messenger.message(tr("Gate pass %1 is not stored.").arg(*number), titleVersion(),
                                MessageIcon::Warning);
        return false;
    }
    if (found.value->timeOut) {
        const QString gone =
            tr("Gate pass %1 is already timed out: the visitor left at %2 (pass of %3).")
                .arg(*number)
                .arg(formatTime(*found.value->timeOut),
                     formatDate(found.value->meetingDate, DateForm::DayMonthYearHyphen));
        const auto left = ItemsNotReturned(ctx().db).ofPass(*number);
        if (!left.ok() || left.value.isEmpty()) {
            ctx().messenger.message(gone, titleVersion(), MessageIcon::Information);
            return false;
        }
        // Items left on site at the time out: the ones going out now are ticked and cleared.
        ctx().messenger.message(gone + QLatin1Char(' ')
                                    + tr("Items of this pass are still on site: tick those "
                                         "going out now and confirm."),
                                titleVersion(), MessageIcon::Information);
    }
    // A pass left open on an earlier day is not in today's list: it joins it.
    int index = m_passList->findText(QString::number(*number));
    if (index < 0) {
        const QSignalBlocker blocker(m_passList);
        m_passList->addItem(QString::number(*number));
        index = m_passList->count() - 1;
    }
    if (index != m_passList->currentIndex())
        m_passList->setCurrentIndex(index);
    else
        showItemsOfChosenPass();
    // The items recorded at entry are expected to leave with the visitor; the guard unticks
    // one that stays. Items left on site earlier are cleared as they are, serial number or not.
    for (QCheckBox *box : std::as_const(m_boxes)) {
        if (found.value->timeOut)
            box->setEnabled(true);
        if (box->isEnabled())
            box->setChecked(true);
    }
    m_foundByEnter = number;
    m_returningItems = found.value->timeOut.has_value();
    return true;
}

void TimeOutPanel::clearReturnedItems()
{
    const qint64 number = *m_foundByEnter;
    QList<CarriedItem> returned;
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes.at(i)->isChecked())
            returned.append(m_items.at(i));
    }
    const QSqlError error = ItemsNotReturned(ctx().db)
                                .clear(number, returned, ctx().session.userName, ctx().clock.now())
                                .error;
    if (error.isValid()) {
        ctx().messenger.message(error.text(), titleApp(), MessageIcon::Critical);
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
    m_returningItems = false;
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
    const auto items = VisitStore(ctx().db).itemsOf(leadingNumber(m_passList->currentText()));
    clearItems(tr(kNoItems));
    if (!items.ok()) {
        ctx().messenger.message(items.error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    for (const CarriedItem &item : items.value) {
        // Slots left empty when the items were entered are not items.
        if (item.serial.trimmed().isEmpty() && item.description.trimmed().isEmpty())
            continue;
        const int i = int(m_items.size());
        QString caption = item.serial;
        auto *box = new QCheckBox(caption.replace(QLatin1Char('&'), QLatin1String("&&")), this);
        box->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        auto *label = makeLabel(this, item.description, box, QStringLiteral("Label4(%1)").arg(i));
        // An item is taken off the pass by its serial number; one without cannot be told apart.
        box->setEnabled(!item.serial.trimmed().isEmpty());
        // A click ticks a box and leaves the focus in the pass field, where the next Enter
        // confirms; Tab still reaches the boxes.
        box->setFocusPolicy(Qt::TabFocus);
        m_itemsGrid->addWidget(box, i, 0);
        m_itemsGrid->addWidget(label, i, 1);
        m_items.append(item);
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
    const qint64 number = leadingNumber(m_passList->currentText());
    // The visitor leaves now, however long the panel has been open.
    const QTime timeOut = ctx().clock.time();
    m_timeOut->setText(formatTime(timeOut));
    QStringList returned;
    for (int i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes.at(i)->isChecked() && !m_items.at(i).serial.trimmed().isEmpty())
            returned.append(m_items.at(i).serial);
    }
    const QSqlError error = VisitStore(ctx().db).recordTimeOut(number, timeOut, returned).error;
    if (error.isValid()) {
        ctx().messenger.message(error.text(), titleApp(), MessageIcon::Critical);
        return;
    }
    ctx().messenger.message(tr("Visitor time out & Exit Date is inserted!"),
                            titleVersion(), MessageIcon::Information);
    // The list is emptied; opening the panel again lists the passes still open.
    {
        const QSignalBlocker blocker(m_passList);
        m_passList->clear();
    }
    clearItems(tr(kChoosePass));
    showCurrentTime();
}

} // namespace kest
