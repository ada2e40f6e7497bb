/*
 * A desk's form for entering one visitor and issuing a gate pass. The fields are filled by typing,
 * from a card (fillFromCard), from an expected visit chosen in the ArrivalList, or from the latest
 * earlier visit by the same first name, and readForm gathers them into a VisitForm for
 * GatePassIssue. issueGatePass runs the watch-list check and the open-pass check, then issues
 * against the server; when the connection is lost and the desk keeps a journal whose cached site
 * allows it, offerProvisionalPass issues a provisional pass into that journal instead. showIssued
 * disables "Gate Pass", keeps the slip in m_issued, and either opens the items frame, whose OK
 * stores the items, or shows the slip window. Printing the slip calls readyForNextVisitor, which
 * clears the form for the next visitor.
 */
#include "visitors/VisitorEntryPanel.h"

#include "data/Connection.h"
#include "data/Logging.h"
#include "data/Values.h"
#include "desk/Clock.h"
#include "desk/DeskContext.h"
#include "desk/Form.h"
#include "desk/Messenger.h"
#include "desk/Palette.h"
#include "desk/Titles.h"
#include "input/EnterMoves.h"
#include "input/KeyRuleFilter.h"
#include "masters/HostFinder.h"
#include "session/Scramble.h"
#include "session/UserAccounts.h"
#include "visitors/ArrivalList.h"
#include "visitors/EmployeeCascade.h"
#include "visitors/GatePassIssue.h"
#include "visitors/GatePassWindow.h"
#include "visitors/HostField.h"
#include "visitors/ItemsFrame.h"
#include "visitors/PassCode.h"
#include "visitors/Photo.h"
#include "visitors/ProvisionalJournal.h"
#include "visitors/VisitStore.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace kest {

namespace {

// The two purposes the combo box offers; fillFromExpected picks an announcement's purpose by exact
// text, so a purpose other than these two leaves none selected.
const QString kPurposeOfficial = QStringLiteral("Official");
const QString kPurposePersonal = QStringLiteral("Personal");

} // namespace

// The cascade is handed the purpose, department and employee widgets built earlier in this list
// and fills them; m_issue works on the context's database, clock and session.
VisitorEntryPanel::VisitorEntryPanel(DeskContext &ctx, QWidget *parent)
    : Panel(ctx, QStringLiteral("frmVistManagementSys"), tr("VISITOR INFORMATION ENTRY"), parent)
    , m_groups(new QHBoxLayout)
    , m_side(new QWidget(this))
    , m_firstName(makeLineEdit(this, QStringLiteral("txtVisitorFirstName"),
                               visitLimits::kFirstNameTyped,
                               tr("Visitor's first name (letters only)")))
    , m_middleName(makeLineEdit(this, QStringLiteral("txtVisitorMiddleName")))
    , m_lastName(makeLineEdit(this, QStringLiteral("txtVisitorLastName")))
    , m_company(makeLineEdit(this, QStringLiteral("txtCompany")))
    , m_contact(makeLineEdit(this, QStringLiteral("txtcontact"), visitLimits::kTelephoneTyped,
                             tr("Telephone number with STD code (digits only)")))
    , m_address(new QPlainTextEdit(this))
    , m_cardNo(makeLineEdit(this, QStringLiteral("txtVisitorcardno")))
    , m_purpose(makeComboBox(this, QStringLiteral("txtpurpose"), false))
    , m_departmentCode(makeComboBox(this, QStringLiteral("txtDeptName"), true))
    , m_employeeFirst(makeComboBox(this, QStringLiteral("txtEmpFirst"), true))
    , m_employeeMiddle(makeComboBox(this, QStringLiteral("txtEmpMiddle"), true))
    , m_employeeLast(makeComboBox(this, QStringLiteral("txtEmpLast"), true))
    , m_email(makeLineEdit(this, QStringLiteral("txtEmail")))
    , m_departmentName(makeLineEdit(this, QStringLiteral("txtDept")))
    , m_employeeId(makeLineEdit(this, QStringLiteral("txtEmpID")))
    , m_meetingDate(makeLineEdit(this, QStringLiteral("txtMeetingDate")))
    , m_timeIn(makeLineEdit(this, QStringLiteral("txtTimeIn")))
    , m_gatePassNum(makeLabel(this, QString(), nullptr, QStringLiteral("lblGatePassNum")))
    , m_picture(makeLabel(this, QString(), nullptr, QStringLiteral("pictureVistSystem")))
    , m_picturePath(makeLineEdit(this, QStringLiteral("txtpath")))
    , m_gatePass(makeButton(this, QStringLiteral("cmdVisitorGatepassEntry"), tr("Gate Pass")))
    , m_refresh(makeButton(this, QStringLiteral("cmdVisitorFormRefresh"), tr("Refresh")))
    , m_exit(makeButton(this, QStringLiteral("cmdVisitorFormExit"), tr("Exit")))
    , m_itemsFrame(new ItemsFrame(this))
    , m_cascade(new EmployeeCascade(ctx,
                                    {m_purpose, m_departmentCode, m_employeeFirst, m_employeeMiddle,
                                     m_employeeLast, m_email, m_departmentName, m_employeeId},
                                    this))
    , m_hostField(new HostField(ctx, this))
    , m_arrivals(new ArrivalList(ctx, this))
    , m_issue(ctx.db, ctx.clock, ctx.session)
    , m_dateForm(DateForm::DayMonthYearSlash)
{
    m_address->setObjectName(QStringLiteral("txtAddr"));
    m_address->setTabChangesFocus(true);
    m_address->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Three line-edit heights, so about three lines of address show.
    m_address->setFixedHeight(m_firstName->sizeHint().height() * 3);
    m_purpose->addItems({kPurposeOfficial, kPurposePersonal});
    // Index -1 leaves no purpose preselected, so one has to be chosen for each visit.
    m_purpose->setCurrentIndex(-1);
    m_email->setReadOnly(true);
    m_departmentName->setReadOnly(true);
    // Disabled, it cannot take the focus; registerKeys routes Enter past it to "Gate Pass".
    m_departmentName->setEnabled(false);
    // The employee id is never typed: the cascade fills it and readForm reads it from this hidden
    // field.
    m_employeeId->hide();
    m_picturePath->hide();
    m_meetingDate->setReadOnly(true);
    m_timeIn->setReadOnly(true);
    // Date and time are only shown, through showDateAndTime; with no focus they stay out of the
    // Tab and Enter order.
    m_meetingDate->setFocusPolicy(Qt::NoFocus);
    m_timeIn->setFocusPolicy(Qt::NoFocus);
    m_gatePassNum->setProperty("kestGatePass", true);
    m_gatePassNum->setMinimumWidth(70);
    m_picture->setFixedSize(120, 150);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setStyleSheet(palette::styleSheet(QStringLiteral(
        "QLabel { border: 1px dashed {dashed}; background: {photoBack}; color: {faint}; }")));
    // An empty image puts "No photo" in the box.
    setPhoto({});
    // Shown only when the desk says the visitor carries items.
    m_itemsFrame->hide();

    m_groups->setSpacing(16);
    m_groups->addWidget(buildVisitorGroup(), 1);
    m_groups->addWidget(buildVisitGroup(), 1);
    m_side->setObjectName(QStringLiteral("inboxArea"));
    auto *sideLayout = new QVBoxLayout(m_side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    // Shown by setCompactLayout(true); isCompact reads whether this widget is hidden.
    m_side->hide();
    auto *fieldsAndSide = new QHBoxLayout;
    fieldsAndSide->setSpacing(16);
    // Fields take three parts of the width, the side area two.
    fieldsAndSide->addLayout(m_groups, 3);
    fieldsAndSide->addWidget(m_side, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_gatePass);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_exit);
    // Made after every other field, so they come last in the panel's Tab order; Alt+X reaches
    // them at once.
    auto *arrivals = new QHBoxLayout;
    // The label's buddy is the arrival field, so its Alt+X mnemonic puts the focus there.
    arrivals->addWidget(makeLabel(this, tr("E&xpected today"), m_arrivals->field()));
    arrivals->addWidget(m_arrivals->field(), 1);
    arrivals->addWidget(m_arrivals->list(), 3);
    body()->addLayout(arrivals);
    body()->addLayout(fieldsAndSide);
    body()->addLayout(buttons);
    body()->addWidget(m_itemsFrame);

    registerKeys();
    // The first name is watched for leaving the field (earlier-visit look-up), the card number for
    // Enter (see eventFilter).
    m_firstName->installEventFilter(this);
    m_cardNo->installEventFilter(this);
    // Choosing an expected visit fills the whole form from its announcement.
    connect(m_arrivals, &ArrivalList::visitChosen, this, &VisitorEntryPanel::fillFromExpected);

    connect(m_gatePass, &QPushButton::clicked, this, &VisitorEntryPanel::issueGatePass);
    connect(m_refresh, &QPushButton::clicked, this, &VisitorEntryPanel::refresh);
    // Exit only hides the panel; nothing typed is cleared.
    connect(m_exit, &QPushButton::clicked, this, &Panel::hidePanel);
    // The items frame's OK stores the items for the pass just issued.
    connect(m_itemsFrame, &ItemsFrame::okClicked, this, &VisitorEntryPanel::storeItems);
    // A host found in the Host field fills the four lists; Gate Pass is the next key.
    setTabOrder(m_purpose, m_hostField->field());
    setTabOrder(m_hostField->field(), m_departmentCode);
    // A host picked by name shows its department and names in the cascade's lists; the focus then
    // moves to "Gate Pass", the next step.
    connect(m_hostField, &HostField::hostChosen, this, [this](const Employee &employee) {
        m_cascade->showEmployee(employee);
        m_gatePass->setFocus(Qt::OtherFocusReason);
    });
}

VisitorEntryPanel::~VisitorEntryPanel() = default;

// Null until showSlip first makes the window.
GatePassWindow *VisitorEntryPanel::slipWindow() const { return m_slip.get(); }

bool VisitorEntryPanel::holdsProvisionalPass() const
{
    // Refresh re-enables "Gate Pass" without resetting m_issued, so the disabled button is what
    // shows a provisional pass is still on the panel; readyForNextVisitor resets both.
    return m_issued && m_issued->isProvisional() && !m_gatePass->isEnabled();
}

// Captions go in column 0 and fields in column 1; the photo takes column 2 beside the first five
// rows, and the address spans columns 1 and 2.
QWidget *VisitorEntryPanel::buildVisitorGroup()
{
    auto *group = new QGroupBox(tr("Visitor"), this);
    auto *grid = new QGridLayout(group);
    const auto row = [&](int r, const QString &caption, QWidget *field) {
        grid->addWidget(makeLabel(group, caption, field), r, 0);
        grid->addWidget(field, r, 1);
        field->setMinimumWidth(210);
    };
    row(0, tr("First Name "), m_firstName);
    row(1, tr("Middle Name"), m_middleName);
    row(2, tr("Last Name"), m_lastName);
    row(3, tr("Company"), m_company);
    row(4, tr("Tel No."), m_contact);
    grid->addWidget(makeLabel(group, tr("Address"), m_address), 5, 0, Qt::AlignTop);
    grid->addWidget(m_address, 5, 1, 1, 2);
    row(6, tr("Visitor Card Number"), m_cardNo);
    grid->addWidget(m_picture, 0, 2, 5, 1, Qt::AlignTop | Qt::AlignRight);
    grid->addWidget(m_employeeId, 7, 1);
    grid->setColumnStretch(1, 1);
    return group;
}

QWidget *VisitorEntryPanel::buildVisitGroup()
{
    auto *group = new QGroupBox(tr("Visit"), this);
    auto *grid = new QGridLayout(group);
    const auto row = [&](int r, const QString &caption, QWidget *field) {
        grid->addWidget(makeLabel(group, caption, field), r, 0);
        grid->addWidget(field, r, 1);
        field->setMinimumWidth(240);
    };
    // The number label has no buddy: it takes no input.
    grid->addWidget(makeLabel(group, tr("Gate Pass:")), 0, 0);
    grid->addWidget(m_gatePassNum, 0, 1, Qt::AlignLeft);
    row(1, tr("Date"), m_meetingDate);
    row(2, tr("In Time"), m_timeIn);
    row(3, tr("PurPose"), m_purpose);
    row(4, tr("Host"), m_hostField->field());
    row(5, tr("Department"), m_departmentCode);
    row(6, tr("Emp First Name"), m_employeeFirst);
    row(7, tr("Emp Middle Name"), m_employeeMiddle);
    row(8, tr("Emp Last Name"), m_employeeLast);
    row(9, tr("Emp Mail Id"), m_email);
    row(10, tr("Department"), m_departmentName);
    grid->setColumnStretch(1, 1);
    return group;
}

// Key filters limit names to letters and the telephone to digits; the Enter moves then chain the
// fields in entry order.
void VisitorEntryPanel::registerKeys()
{
    KeyRuleFilter::install(m_firstName, lettersOnly);
    KeyRuleFilter::install(m_middleName, lettersOnly);
    KeyRuleFilter::install(m_lastName, lettersOnly);
    KeyRuleFilter::install(m_contact, digitsOnly);

    EnterMoves &moves = enterMoves();
    moves.add(m_firstName, m_middleName);
    moves.add(m_middleName, m_lastName);
    moves.add(m_lastName, m_company);
    moves.add(m_company, m_contact);
    // The address is the last visitor field with an Enter move; Tab leaves it, since Enter inside
    // it starts a new line.
    moves.add(m_contact, m_address);
    moves.add(m_purpose, m_departmentCode);
    moves.add(m_departmentCode, m_employeeFirst);
    moves.add(m_employeeFirst, m_employeeMiddle);
    moves.add(m_employeeMiddle, m_employeeLast);
    moves.add(m_employeeId, m_email);
    // The department name cannot take the focus: Enter in the mail field goes on to the command.
    moves.add(m_email, {m_departmentName, m_gatePass});
    moves.addAnyKey(m_departmentName, m_gatePass);

    using On = EnterMoves::On;
    // The item fields move on the key press itself rather than the default event.
    moves.add(m_itemsFrame->itemField(0), m_itemsFrame->itemField(1), On::KeyPress);
    moves.add(m_itemsFrame->itemField(1), m_itemsFrame->itemField(2), On::KeyPress);
    // "Gate Pass" is disabled while items are entered; the total is the field still to fill.
    moves.add(m_itemsFrame->itemField(2), {m_gatePass, m_itemsFrame->totalField()}, On::KeyPress);
}

bool VisitorEntryPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Only a focus change the user made triggers the look-up, as EmployeeCascade::userMovedFocus
    // decides; focus moved by code does not.
    if (watched == m_firstName && event->type() == QEvent::FocusOut
        && EmployeeCascade::userMovedFocus(event))
        lookUpEarlierVisit();
    // The card number is the one field left to type for an expected visitor: Enter goes on to
    // "Gate Pass". A walk-in's card number keeps no Enter move.
    if (watched == m_cardNo && event->type() == QEvent::KeyPress && m_expectedVisitId > 0) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad bit is masked out, so keypad Enter counts as Enter, while Enter with Shift or
        // Ctrl falls through to the panel.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            m_gatePass->setFocus(Qt::TabFocusReason);
            // Returning true consumes the key, so Panel's own Enter handling does not also act on
            // it.
            return true;
        }
    }
    return Panel::eventFilter(watched, event);
}

// Returns false for an invalid (no) error; otherwise shows its text and returns true, so callers
// write "if (failed(...)) return;".
bool VisitorEntryPanel::failed(const QSqlError &error)
{
    if (!error.isValid())
        return false;
    ctx().messenger.message(error.text(), titleApp(), MessageIcon::Critical);
    return true;
}

void VisitorEntryPanel::lookUpEarlierVisit()
{
    const QString first = m_firstName->text();
    // A single blank counts as no name: the message waits for the next event-loop turn, then puts
    // the focus back on the field.
    if (first == QLatin1String(" ")) {
        // After the focus has settled, so the message box does not cut into the focus change.
        QTimer::singleShot(0, this, [this] {
            ctx().messenger.message(tr("Please Enter the visitor first Name"), titleApp());
            m_firstName->setFocus();
        });
        return;
    }
    // Only a name typed since the last look-up is looked up: leaving the field again does not
    // undo corrections made to the copied details.
    if (first.isEmpty() || !m_firstName->isModified())
        return;
    // Cleared before the query: a failed look-up or one that finds nothing is not repeated until
    // the name is typed again.
    m_firstName->setModified(false);
    // A store with no user: it only reads, so no audit entry names anyone.
    const auto found = VisitStore(ctx().db).findEarlierVisitor(first);
    // With no earlier visit the fields keep whatever was typed.
    if (failed(found.error) || !found.value)
        return;
    m_middleName->setText(found.value->middleName);
    m_lastName->setText(found.value->lastName);
    m_address->setPlainText(found.value->address);
    m_company->setText(found.value->company);
    m_contact->setText(found.value->telephone);
}

// The image is kept in m_photo for showIssued to put on the slip; photoForBox fits it to the
// label's size.
void VisitorEntryPanel::setPhoto(const QImage &photo)
{
    m_photo = photo;
    if (photo.isNull()) {
        m_picture->setPixmap({});
        m_picture->setText(tr("No photo"));
    } else {
        m_picture->setPixmap(QPixmap::fromImage(photoForBox(photo, m_picture->size())));
    }
}

// The path goes into the hidden path field; the picture box is shown in case it was hidden.
void VisitorEntryPanel::showLoadedPicture(const QImage &picture, const QString &path)
{
    m_picturePath->setText(path);
    m_picture->show();
    setPhoto(picture);
}

void VisitorEntryPanel::fillFromCard(const QString &name, const QString &company,
                                     const QString &address, const QString &telephone)
{
    // The typing limits hold for what is typed; a card's values are taken whole, and the
    // limits come back when the fields are next emptied.
    m_firstName->setMaxLength(std::max<int>(visitLimits::kFirstNameTyped, int(name.size())));
    // QLineEdit truncates text longer than its maximum length, so the limit is raised first: a
    // 14-digit card telephone with a lower typed limit gets a limit of 14 and stays whole.
    m_contact->setMaxLength(std::max<int>(visitLimits::kTelephoneTyped, int(telephone.size())));
    m_firstName->setText(name);
    m_company->setText(company);
    m_address->setPlainText(address);
    m_contact->setText(telephone);
}

void VisitorEntryPanel::fillFromExpected(const ExpectedVisit &visit)
{
    // An announcement's names and telephone may be longer than typing takes (as a card's).
    m_firstName->setMaxLength(
        std::max<int>(visitLimits::kFirstNameTyped, int(visit.firstName.size())));
    m_contact->setMaxLength(
        std::max<int>(visitLimits::kTelephoneTyped, int(visit.telephone.size())));
    m_firstName->setText(visit.firstName);
    // Not a name typed: the earlier-visit look-up leaves the announcement's details alone.
    m_firstName->setModified(false);
    m_middleName->setText(visit.middleName);
    m_lastName->setText(visit.lastName);
    m_company->setText(visit.company);
    m_contact->setText(visit.telephone);
    m_address->setPlainText(visit.address);
    // The badge handed out at the desk: always typed here.
    m_cardNo->clear();
    // findText gives -1 for a purpose not in the list, which shows none selected.
    m_purpose->setCurrentIndex(m_purpose->findText(visit.purpose));
    // Cleared first, so a host from the previous visitor stays only if the announced employee is
    // found again.
    m_hostField->clear();
    m_cascade->clearAll();
    // All hosts are read and the first whose id matches the announcement's employee id, case
    // ignored, fills the cascade; with no match the employee lists stay empty.
    const auto hosts = HostFinder(ctx().db).hosts();
    // On a read error the method returns before m_expectedVisitId is set: the form keeps the
    // announcement's details but issues as a walk-in.
    if (failed(hosts.error))
        return;
    for (const Host &host : hosts.value) {
        if (host.employee.id.compare(visit.employeeId, Qt::CaseInsensitive) == 0) {
            m_cascade->showEmployee(host.employee);
            break;
        }
    }
    // Set before readForm, so the checks and the card-number Enter move treat the form as an
    // expected visit.
    m_expectedVisitId = visit.id;
    // The focus goes to the first field the checks refuse, else to "Gate Pass"; Department has no
    // widget, so it also falls back to "Gate Pass".
    const std::optional<FailedCheck> missing = firstFailedCheck(readForm());
    QWidget *next = missing ? widgetOf(missing->field) : m_gatePass;
    (next ? next : m_gatePass)->setFocus(Qt::OtherFocusReason);
}

void VisitorEntryPanel::showDateAndTime(const QDateTime &when)
{
    // Formatted from one QDateTime, so date and time always come from the same moment.
    m_timeIn->setText(formatTime(when.time()));
    m_meetingDate->setText(formatDate(when.date(), m_dateForm));
}

void VisitorEntryPanel::prepareAtStartUp()
{
    m_dateForm = DateForm::DayMonthYearSlash;
    showDateAndTime(ctx().clock.now());
    showNextGatePassNumber();
}

// Cleared first: on a failed query the label stays empty rather than showing a stale number.
void VisitorEntryPanel::showNextGatePassNumber()
{
    m_gatePassNum->clear();
    const auto next = VisitStore(ctx().db).nextGatePassNumber();
    if (!next.ok()) {
        ctx().messenger.message(next.error.text(), titleVersion(), MessageIcon::Critical);
        return;
    }
    // Only a preview: the stored pass takes its number inside the issue's own transaction and may
    // get a higher one if another desk issues first.
    m_gatePassNum->setText(QString::number(next.value));
}

// Back to a walk-in with empty visitor fields; the typing limits lifted for a card or an
// announcement come back. The card number is not cleared here.
void VisitorEntryPanel::clearVisitorFields()
{
    m_expectedVisitId = 0;
    for (QLineEdit *field : {m_firstName, m_middleName, m_lastName, m_company, m_contact})
        field->clear();
    m_address->clear();
    m_firstName->setMaxLength(visitLimits::kFirstNameTyped);
    m_contact->setMaxLength(visitLimits::kTelephoneTyped);
}

QString VisitorEntryPanel::meetingDateText() const { return m_meetingDate->text(); }

// The visitor's details as sent with expectedVisitorArrived, dated by the shown meeting date.
VisitorDetails VisitorEntryPanel::visitorDetails() const
{
    const VisitForm visit = readForm();
    return VisitorDetails{visit.firstName, visit.middleName, visit.lastName,   visit.company,
                          visit.address,   visit.telephone,  meetingDateText()};
}

void VisitorEntryPanel::setCompactLayout(bool compact)
{
    // Visitor above visit instead of beside it: half the width, the other half for the inbox.
    m_groups->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_side->setVisible(compact);
}

// isHidden reads the widget's own flag, so this stays true while the whole panel is hidden, where
// isVisible would give false.
bool VisitorEntryPanel::isCompact() const { return !m_side->isHidden(); }

// After a login the form starts empty with the items' slots cleared and the slash date form;
// focusFirstName lets the caller decide where the focus goes.
void VisitorEntryPanel::openAfterLogin(bool focusFirstName)
{
    showAlone();
    setCompactLayout(false);
    clearVisitorFields();
    for (int slot = 0; slot < kItemSlots; ++slot)
        m_itemsFrame->itemField(slot)->clear();
    // A new session starts with a visit that can be issued and today's date and time.
    m_gatePass->setEnabled(true);
    m_dateForm = DateForm::DayMonthYearSlash;
    showDateAndTime(ctx().clock.now());
    showNextGatePassNumber();
    m_arrivals->clear();
    if (focusFirstName)
        m_firstName->setFocus();
}

// The date and time are emptied too, so a logged-out desk does not show the last session's times.
void VisitorEntryPanel::clearForLogin()
{
    clearVisitorFields();
    m_timeIn->clear();
    m_meetingDate->clear();
}

// Unlike the other openings this one shows the date with hyphens, and it does not fetch the next
// pass number.
void VisitorEntryPanel::open()
{
    showAlone();
    // The inbox beside the fields is hidden again.
    setCompactLayout(false);
    m_gatePass->setEnabled(true);
    m_firstName->setFocus();
    clearVisitorFields();
    m_cascade->clearShownEmployee();
    m_hostField->clear();
    m_arrivals->clear();
    m_dateForm = DateForm::DayMonthYearHyphen;
    showDateAndTime(ctx().clock.now());
}

// Refresh clears and fetches the number; the date is then shown in slash form.
void VisitorEntryPanel::openVisitorInformation()
{
    refresh();
    m_dateForm = DateForm::DayMonthYearSlash;
    showDateAndTime(ctx().clock.now());
    showAlone();
}

// Clears the card number, fields, cascade, host, arrivals and items and re-enables "Gate Pass";
// m_issued and the photo are left for readyForNextVisitor.
void VisitorEntryPanel::refresh()
{
    m_cardNo->clear();
    clearVisitorFields();
    m_cascade->clearAll();
    m_hostField->clear();
    m_arrivals->clear();
    m_itemsFrame->clearItems();
    m_gatePass->setEnabled(true);
    // Tells the issuer the entry it was working on is finished.
    m_issue.forgetEntry();
    showNextGatePassNumber();
}

// VisitForm is filled by position: the employee middle name comes after the department name, so a
// change to VisitForm's field order must be matched here.
VisitForm VisitorEntryPanel::readForm() const
{
    return VisitForm{m_firstName->text(),
                     m_middleName->text(),
                     m_lastName->text(),
                     m_company->text(),
                     m_contact->text(),
                     m_address->toPlainText(),
                     m_cardNo->text(),
                     m_purpose->currentText(),
                     m_employeeFirst->currentText(),
                     m_employeeLast->currentText(),
                     m_email->text(),
                     m_departmentName->text(),
                     m_employeeMiddle->currentText(),
                     m_employeeId->text(),
                     m_expectedVisitId};
}

// The field to focus for a refused check; Department gives null, and each caller tests for null
// before focusing.
QWidget *VisitorEntryPanel::widgetOf(VisitField field) const
{
    switch (field) {
    case VisitField::FirstName:
        return m_firstName;
    case VisitField::LastName:
        return m_lastName;
    case VisitField::MiddleName:
        return m_middleName;
    case VisitField::Company:
        return m_company;
    case VisitField::Telephone:
        return m_contact;
    case VisitField::Address:
        return m_address;
    case VisitField::CardNumber:
        return m_cardNo;
    case VisitField::Purpose:
        return m_purpose;
    case VisitField::EmployeeFirstName:
        return m_employeeFirst;
    case VisitField::EmployeeLastName:
        return m_employeeLast;
    case VisitField::Email:
        return m_email;
    case VisitField::Department:
        return nullptr; // filled by the look-up; it takes no focus
    }
    return nullptr;
}

// The limits quoted in the messages come from visitLimits, so a changed limit shows in its
// message.
QString VisitorEntryPanel::checkMessage(VisitCheck check)
{
    using namespace visitLimits;
    switch (check) {
    case VisitCheck::FirstName:
        return tr("Fill the Visitor first name of 1-%1 char alphabets only!").arg(kNameChecked);
    case VisitCheck::LastName:
        return tr("Enter the Visitor last name of 1-%1 char alphabets only!").arg(kNameChecked);
    case VisitCheck::MiddleName:
        return tr("Enter middle name in alphabets only");
    case VisitCheck::Company:
        return tr("Enter the Visitor's company name  of 1-%1 char aplhabets only!")
            .arg(kCompanyChecked);
    case VisitCheck::Telephone:
        return tr("Enter Telephone number with Std code of %1 digits").arg(kTelephoneChecked);
    case VisitCheck::Address:
        return tr("Enter address between 1-%1 char").arg(kAddressChecked);
    case VisitCheck::CardNumber:
        return tr("Please Enter a Valid Visitor Card Number!");
    case VisitCheck::Purpose:
        return tr("Select the Visitor purpose!");
    case VisitCheck::EmployeeFirstName:
        return tr("Select the Employee first name!");
    case VisitCheck::EmployeeLastName:
        return tr("Select the Employee last name!");
    case VisitCheck::EmailMissing:
        return tr("Select the E-Mail Id!");
    case VisitCheck::Department:
        return tr("Select the Employee Department!");
    case VisitCheck::EmailInvalid:
        return tr("Select the Correct Mail ID!");
    }
    return {};
}

// True when the visitor holds no open pass, or the desk agrees to issue another; false on an
// error, which failedAtGatePass has either shown or kept for the provisional offer.
bool VisitorEntryPanel::goOnDespiteOpenPass()
{
    const auto open = m_issue.openPassOf(readForm());
    if (failedAtGatePass(open.error))
        return false;
    if (!open.value)
        return true;
    return ctx().messenger.askYesNo(
        tr("This visitor still holds gate pass %1 of %2, with no time out. Issue another gate "
           "pass?")
            .arg(open.value->gatePassNumber)
            .arg(formatDate(open.value->meetingDate, DateForm::DayMonthYearHyphen)),
        titleVersion(), MessageIcon::Question);
}

void VisitorEntryPanel::issueGatePass()
{
    // A pass is issued once per visit: only Refresh or reopening the panel re-enables the button.
    if (!m_gatePass->isEnabled())
        return; // issued already: Refresh or reopening the panel starts the next visit
    // Reset per try, so only a lost connection met on this try leads to a provisional offer.
    m_noServer.reset();
    // Set again only if the server's watch-list check passes on this try.
    m_watchListPassed = false;
    // offerProvisionalPass does nothing unless m_noServer was set, so a desk's refusal or "No"
    // ends the try without a message.
    if (!passesWatchList() || !goOnDespiteOpenPass()) {
        offerProvisionalPass();
        return;
    }
    const GatePassIssue::Result issued = m_issue.issue(readForm());
    // A refused form check names the field at fault and issues nothing; this is tested before the
    // error, since a refusal is not a database failure.
    if (refusedAtCheck(issued))
        return;
    if (failedAtGatePass(issued.error)) {
        offerProvisionalPass();
        return;
    }
    showIssued(issued.value);
}

// Shows the refused check's message and moves the focus to its field, if it has one.
bool VisitorEntryPanel::refusedAtCheck(const GatePassIssue::Result &issued)
{
    if (!issued.refused())
        return false;
    ctx().messenger.message(checkMessage(issued.refusal->check), titleVersion(),
                            MessageIcon::Information);
    if (QWidget *field = widgetOf(issued.refusal->field))
        field->setFocus();
    return true;
}

bool VisitorEntryPanel::failedAtGatePass(const QSqlError &error)
{
    // A lost connection on a desk able to issue provisionally is kept quietly for the offer; with
    // no journal it is shown at once, and the later offer then does nothing.
    if (error.isValid() && isConnectionLost(error) && provisionalSite()) {
        // Said by the offer of a provisional pass, and again when it is declined.
        m_noServer = error;
        return true;
    }
    return failed(error);
}

// The journal is made once, on first need, and opened on every call; a site qualifies only when it
// allows provisional passes, its code key has PassCode::kSecretBytes bytes, and it carries a watch
// list.
std::optional<CachedSite> VisitorEntryPanel::provisionalSite()
{
    if (!m_journal) {
        const QString path = ProvisionalJournal::defaultPath();
        // A desk of a site that never allowed provisional passes keeps no journal.
        if (!QFileInfo::exists(path))
            return std::nullopt;
        m_journal = std::make_unique<ProvisionalJournal>(path, ProvisionalJournal::localDeskName());
    }
    // An empty error string means the journal opened.
    if (const QString error = m_journal->open(); !error.isEmpty()) {
        qCWarning(lcDb).noquote() << "the desk's journal could not be opened:" << error;
        return std::nullopt;
    }
    const auto site = m_journal->cachedSite();
    if (!site.ok() || !site.value || !site.value->allowed
        || site.value->codeKey.size() != PassCode::kSecretBytes || !site.value->watchList)
        return std::nullopt;
    return site.value;
}

// The watch list copied into the journal stands in for the server's: only the strongest match
// counts, a Warn match can be let through, and any other level refuses.
bool VisitorEntryPanel::passesCopiedWatchList(const CachedSite &site)
{
    // Checked on the server already when the server answered that far.
    if (m_watchListPassed)
        return true;
    const VisitForm form = readForm();
    const QString first = form.firstName.trimmed();
    const QString last = form.lastName.trimmed();
    // Matched on the trimmed names, the company as typed and today's date.
    const std::optional<WatchListEntry> entry =
        strongestMatch(*site.watchList, first, last, form.company, ctx().clock.today());
    if (!entry)
        return true;
    if (entry->level == WatchLevel::Warn) {
        if (!ctx().messenger.askYesNo(
                tr("%1 %2 is on the watch list:\n\n%3\n\nIssue the gate pass all the same?")
                    .arg(first, last, entry->note),
                titleVersion(), MessageIcon::Warning))
            return false;
        // Records the desk's choice for the issue that follows.
        m_issue.confirmCopiedWatchListMatch(*entry);
        return true;
    }
    // The administrator's password cannot be checked without the server.
    ctx().messenger.message(
        tr("%1 %2 is on the watch list:\n\n%3\n\nNo provisional pass is issued for a visitor "
           "the watch list refuses: the administrator's password cannot be checked while the "
           "database server does not answer.")
            .arg(first, last, entry->note),
        titleVersion(), MessageIcon::Critical);
    return false;
}

// Offered only after a lost connection: the saved error is taken and cleared, so a second call
// offers nothing until the server fails again.
void VisitorEntryPanel::offerProvisionalPass()
{
    if (!m_noServer)
        return;
    const QSqlError noServer = *m_noServer;
    m_noServer.reset();
    const std::optional<CachedSite> site = provisionalSite();
    if (!site
        || !ctx().messenger.askYesNo(
            tr("The database server does not answer. Issue a provisional pass?"), titleVersion(),
            MessageIcon::Question)) {
        // With no usable site, or the offer declined, the lost connection is finally reported.
        failed(noServer);
        return;
    }
    // A watch-list refusal ends here; its message is already shown.
    if (!passesCopiedWatchList(*site))
        return;
    const VisitForm form = readForm();
    // What the desk has of the visitor's open passes: its own provisional ones.
    const auto open = GatePassIssue::openProvisionalPassOf(form, *m_journal);
    if (failed(open.error))
        return;
    if (open.value
        && !ctx().messenger.askYesNo(
            tr("This visitor still holds provisional pass %1 of %2, with no time out. Issue "
               "another gate pass?")
                .arg(open.value->provisionalNumber)
                .arg(formatDate(open.value->meetingDate, DateForm::DayMonthYearHyphen)),
            titleVersion(), MessageIcon::Question))
        return;
    // Signed with the site's code key, checked above to have the right length.
    const GatePassIssue::Result issued = m_issue.issueProvisional(form, *m_journal, site->codeKey);
    if (refusedAtCheck(issued) || failed(issued.error))
        return;
    showIssued(issued.value);
}

// Disables "Gate Pass", shows the issued number, date and time, then asks about carried items; the
// answer leads to the items frame or straight to the slip.
void VisitorEntryPanel::showIssued(const GatePassIssue::IssuedPass &issued)
{
    // The disabled button makes issueGatePass return early and marks a held provisional pass.
    m_gatePass->setEnabled(false);
    m_gatePassNum->setText(issued.slip.passNumberText());
    showDateAndTime(issued.issuedAt);
    // A copy, so the photo goes only onto the slip kept and printed for this visit.
    GatePassSlip slip = issued.slip;
    slip.photo = m_photo;
    m_issued = slip;
    // A pass for an announced visit that another desk welcomed, or that is no longer expected,
    // leaves the announcement as it is and says why; otherwise the host's mail address is sent
    // with the arrival.
    if (issued.expectedTakenElsewhere()) {
        const ExpectedVisit &expected = *issued.expected;
        const QString why = expected.state == ExpectedState::Arrived
            ? tr("it was welcomed at another desk with gate pass %1").arg(expected.gatePassNumber)
            : tr("it is no longer expected (%1)").arg(expectedStateText(expected.state));
        ctx().messenger.message(tr("Gate pass %1 is issued. The expected visit was left as it "
                                   "is: %2.")
                                    .arg(slip.gatePassNumber)
                                    .arg(why),
                                titleVersion(), MessageIcon::Information);
    } else if (issued.expected) {
        Q_EMIT expectedVisitorArrived(m_email->text(), visitorDetails());
    }
    Q_EMIT passIssued(slip.isProvisional());

    // "Yes" opens the items frame; its OK then leads to storeItems and the slip.
    if (ctx().messenger.askYesNo(tr("Any Material carried by the visitor ?"), titleVersion())) {
        // A total left from an earlier visitor must not pass for this one's.
        m_itemsFrame->clearAll();
        m_itemsFrame->show();
        m_itemsFrame->itemField(0)->setFocus();
    } else {
        m_itemsFrame->hide();
        showSlip(slip, std::nullopt);
    }
}

// Asks the server's watch-list check, answering its questions through the messenger; NotListed and
// GoOn let the issue go on, every other outcome stops it.
bool VisitorEntryPanel::passesWatchList()
{
    const VisitForm form = readForm();
    const QString first = form.firstName.trimmed();
    const QString last = form.lastName.trimmed();
    GatePassIssue::WatchListAnswers answers;
    // Both answers capture the local names by reference, so they must not be kept past this call.
    answers.confirm = [&](const WatchListEntry &entry) {
        return ctx().messenger.askYesNo(
            tr("%1 %2 is on the watch list:\n\n%3\n\nIssue the gate pass all the same?")
                .arg(first, last, entry.note),
            titleVersion(), MessageIcon::Warning);
    };
    answers.password = [&](const WatchListEntry &entry) {
        return ctx().messenger.askPassword(
            tr("%1 %2 is on the watch list:\n\n%3\n\nNo gate pass is issued without the "
               "administrator's password:")
                .arg(first, last, entry.note),
            titleVersion());
    };
    // The accounts are opened with the scramble key from the settings, for checking the
    // administrator's password.
    UserAccounts accounts(ctx().db, scrambleKey(ctx().settings));
    const auto checked = m_issue.checkWatchList(form, answers, accounts);
    if (failedAtGatePass(checked.error))
        return false;
    using Outcome = GatePassIssue::WatchListOutcome;
    switch (checked.value.outcome) {
    case Outcome::NotListed:
    case Outcome::GoOn:
        // Remembered, so a connection lost later in the same try does not check the copied watch
        // list again.
        m_watchListPassed = true;
        return true;
    // The desk said no or cancelled: nothing more to say.
    case Outcome::NotConfirmed:
    case Outcome::Cancelled:
        return false;
    case Outcome::WrongPassword:
        ctx().messenger.message(
            tr("That is not the administrator's password: no gate pass is issued."), titleVersion(),
            MessageIcon::Critical);
        return false;
    case Outcome::TooSoon:
        ctx().messenger.message(
            tr("Too many wrong passwords. Try again in %1 seconds.").arg(checked.value.waitSeconds),
            titleVersion(), MessageIcon::Critical);
        return false;
    }
    return false;
}

// An OK with no pass issued is ignored; the journal pointer is null when no provisional site was
// ever looked up.
void VisitorEntryPanel::storeItems()
{
    if (!m_issued)
        return;
    const GatePassIssue::ItemsResult recorded = m_issue.recordItems(
        *m_issued, m_itemsFrame->carriedItems(), m_itemsFrame->totalText(), m_journal.get());
    // The only refusal here is a missing total, so the focus goes to the total field.
    if (recorded.refused()) {
        ctx().messenger.message(tr("Enter the Total Quantity of items carried!"), titleVersion(),
                                MessageIcon::Information);
        m_itemsFrame->totalField()->setFocus();
        return;
    }
    if (failed(recorded.error))
        return;
    // The slip is shown with the stored item texts and the total from the stored row.
    showSlip(recorded.value.slip, recorded.value.itemQuantity);
}

// The slip window is made on first use as a child of the top window, and its signals are connected
// once.
void VisitorEntryPanel::showSlip(const GatePassSlip &slip, std::optional<int> itemQuantity)
{
    if (!m_slip) {
        m_slip = std::make_unique<GatePassWindow>(ctx(), window());
        connect(m_slip.get(), &GatePassWindow::printDone, this,
                &VisitorEntryPanel::readyForNextVisitor);
        connect(m_slip.get(), &GatePassWindow::backChosen, this, &Panel::showAlone);
    }
    m_slip->showSlip(slip, itemQuantity);
}

// Called when the slip has printed: the form is cleared for the next visitor, the items frame
// hidden, and the clock shown again.
void VisitorEntryPanel::readyForNextVisitor()
{
    refresh();
    m_itemsFrame->hide();
    showDateAndTime(ctx().clock.now());
    // The photo belonged to the visitor just served.
    setPhoto({});
    // Forgetting the slip ends the held provisional pass and stops a late items OK from storing
    // anything.
    m_issued.reset();
    showAlone();
    m_firstName->setFocus();
}

} // namespace kest
