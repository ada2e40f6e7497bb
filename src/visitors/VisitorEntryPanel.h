#pragma once

#include "app/Panel.h"

class QLabel;
class QLineEdit;

namespace kest {

// frmVistManagementSys: the visitor entry panel, where gate passes are issued.
class VisitorEntryPanel : public Panel
{
    Q_OBJECT
public:
    explicit VisitorEntryPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // At program start: the time in, the date (dd/mm/yyyy) and the next gate pass number.
    void prepareAtStartUp();
    // Shown by a successful login; the administrator's focus goes to the first name.
    void openAfterLogin(bool focusFirstName);
    // The next gate pass number from the database, into lblGatePassNum.
    void showNextGatePassNumber();
    // The login panel is being shown: the visitor's fields are emptied.
    void clearForLogin();

private:
    QLineEdit *m_timeIn;
    QLineEdit *m_meetingDate;
    QLabel *m_gatePassNum;
};

} // namespace kest
