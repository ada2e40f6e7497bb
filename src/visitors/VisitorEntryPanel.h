#pragma once

#include "data/VisitorDetails.h"
#include "desk/Panel.h"
#include "visitors/GatePassIssue.h"
#include "visitors/GatePassSlip.h"

#include <QSqlError>
#include <memory>
#include <optional>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSqlError;

namespace kest {

class ArrivalList;
class EmployeeCascade;
class HostField;
struct ExpectedVisit;
class GatePassWindow;
class ItemsFrame;
class ProvisionalJournal;
struct CachedSite;

// frmVistManagementSys: the visitor entry panel, where gate passes are issued. It also holds
// the items frame and opens the slip window of the pass just issued.
class VisitorEntryPanel : public Panel
{
    Q_OBJECT
public:
    explicit VisitorEntryPanel(DeskContext &ctx, QWidget *parent = nullptr);
    ~VisitorEntryPanel() override;

    // At program start: the time in, the date (dd/mm/yyyy) and the next gate pass number.
    void prepareAtStartUp();
    // Shown by a successful login; the administrator's focus goes to the first name.
    void openAfterLogin(bool focusFirstName);
    // The next gate pass number from the database, into lblGatePassNum.
    void showNextGatePassNumber();
    // The login panel is being shown: the visitor's fields are emptied.
    void clearForLogin();

    // "&Visitor Entry ": an empty visit with the date as dd-mm-yyyy; the number shown stays.
    void open() override;
    // "Visitor Information Entry": Refresh, then the date as dd/mm/yyyy.
    void openVisitorInformation();
    // "Refresh": an empty visit, "Gate Pass" usable again, the next number.
    void refresh();
    // "Gate Pass": checks the visit, stores it, and goes on to the items or the slip.
    void issueGatePass();
    // The items frame's "Ok": stores the items of the pass just issued and shows its slip.
    void storeItems();

    // The message a failed check of "Gate Pass" shows.
    static QString checkMessage(VisitCheck check);

    // What the panel's fields hold now.
    VisitForm form() const { return readForm(); }
    QString meetingDateText() const;
    // The visitor as the fields show them, for the mail notice.
    VisitorDetails visitorDetails() const;
    // The compact arrangement of the fields, which leaves room beside them for the side area
    // (the inbox); the usual arrangement hides the side area again.
    void setCompactLayout(bool compact);
    bool isCompact() const;
    // Where the inbox goes, beside the fields; hidden until the compact arrangement.
    QWidget *sideArea() const { return m_side; }

    // The visitor's photo (camera, card scanner or picture file); a null image for none.
    void setPhoto(const QImage &photo);
    QImage photo() const { return m_photo; }
    // "&Load Picture": the picture chosen (null when none could be had) and its path, kept in
    // the hidden txtpath.
    void showLoadedPicture(const QImage &picture, const QString &path);

    // "&Update Visitor Record": a scanned card's name, company, address and telephone into
    // the four fields, as they stand (longer than the fields take while typing, too). The
    // other fields keep their values.
    void fillFromCard(const QString &name, const QString &company, const QString &address,
                      const QString &telephone);

    // An expected visitor chosen in the arrival list: the visitor's names, company, telephone,
    // address and purpose into their fields, the host through the department and name lists;
    // the card number is left to type. The focus goes to the first field "Gate Pass" would
    // refuse. The pass then marks the visit arrived.
    void fillFromExpected(const ExpectedVisit &visit);
    // A provisional pass was just issued and its items or slip are not done with: the desk
    // does not send its journal under it.
    bool holdsProvisionalPass() const;

    ItemsFrame *itemsFrame() const { return m_itemsFrame; }
    // The slip window; none before the first pass of the run.
    GatePassWindow *slipWindow() const;

Q_SIGNALS:
    // A pass was issued: stored on the server, or kept in the desk's journal (provisional).
    void passIssued(bool provisional);
    // The pass just issued welcomed an expected visitor (the visit is now arrived with it):
    // the host's mail address and the visitor, as the panel shows them.
    void expectedVisitorArrived(const QString &hostAddress, const VisitorDetails &visitor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildVisitorGroup();
    QWidget *buildVisitGroup();
    void registerKeys();

    void lookUpEarlierVisit();

    void showDateAndTime(const QDateTime &when);
    void clearVisitorFields();
    VisitForm readForm() const;
    // The field a failed check names, to take the focus.
    QWidget *widgetOf(VisitField field) const;
    void showSlip(const GatePassSlip &slip, std::optional<int> itemQuantity);
    // The watch list's check before "Gate Pass" stores anything: true to go on.
    bool passesWatchList();
    void readyForNextVisitor();
    // Shows a database failure; true when there was one.
    bool failed(const QSqlError &error);
    // Before "Gate Pass" stores anything: a visitor still holding an open pass is named with
    // its number and date, and the user goes on (Yes) or stops (No). False: stop.
    bool goOnDespiteOpenPass();
    // A check of "Gate Pass" refused the entry: said, and the field named takes the focus.
    bool refusedAtCheck(const GatePassIssue::Result &issued);
    // As failed(), but a server that does not answer, where the desk's copy of the site's
    // setting allows provisional passes, is kept for offerProvisionalPass() instead.
    bool failedAtGatePass(const QSqlError &error);
    // The desk's copy of the site's code key where provisional passes are allowed; none
    // otherwise (also when the desk keeps no copy). Opens the journal.
    // The desk's copy of the site's setting, code key and watch list, when it allows a
    // provisional pass.
    std::optional<CachedSite> provisionalSite();
    // The copied watch list's check of a provisional pass, unless the server checked the visitor.
    bool passesCopiedWatchList(const CachedSite &site);
    // No server answered at "Gate Pass": asks whether to issue a provisional pass and issues
    // it into the journal; declined, the connection's failure is said as ever.
    void offerProvisionalPass();
    // The pass issued: the number shown, then the items or the slip.
    void showIssued(const GatePassIssue::IssuedPass &issued);

    QBoxLayout *m_groups;
    QWidget *m_side;
    QLineEdit *m_firstName;
    QLineEdit *m_middleName;
    QLineEdit *m_lastName;
    QLineEdit *m_company;
    QLineEdit *m_contact;
    QPlainTextEdit *m_address;
    QLineEdit *m_cardNo;
    QComboBox *m_purpose;
    QComboBox *m_departmentCode;
    QComboBox *m_employeeFirst;
    QComboBox *m_employeeMiddle;
    QComboBox *m_employeeLast;
    QLineEdit *m_email;
    QLineEdit *m_departmentName;
    QLineEdit *m_employeeId;
    QLineEdit *m_meetingDate;
    QLineEdit *m_timeIn;
    QLabel *m_gatePassNum;
    QLabel *m_picture;
    QLineEdit *m_picturePath;
    QPushButton *m_gatePass;
    QPushButton *m_refresh;
    QPushButton *m_exit;
    ItemsFrame *m_itemsFrame;
    EmployeeCascade *m_cascade;
    HostField *m_hostField;
    ArrivalList *m_arrivals;
    // A window of its own (the main window hides while it shows), made at the first pass.
    std::unique_ptr<GatePassWindow> m_slip;

    GatePassIssue m_issue;
    QImage m_photo;
    // How the date field shows dates: the command that opened the panel decides.
    QString m_dateForm;
    // The pass issued last, as its slip shows it, until the next visitor.
    std::optional<GatePassSlip> m_issued;
    // The expected visit the fields were filled from; 0 for a walk-in.
    qint64 m_expectedVisitId = 0;
    // The desk's journal of provisional passes, opened when first needed.
    std::unique_ptr<ProvisionalJournal> m_journal;
    // The server did not answer at "Gate Pass" (kept by failedAtGatePass).
    std::optional<QSqlError> m_noServer;
    // The server's watch-list check let this "Gate Pass" through.
    bool m_watchListPassed = false;
};

} // namespace kest
