#pragma once

#include "app/Panel.h"

class QLineEdit;

namespace kest {

// frmTimeOut: records when a visitor leaves.
class TimeOutPanel : public Panel
{
    Q_OBJECT
public:
    explicit TimeOutPanel(DeskContext &ctx, QWidget *parent = nullptr);

    // At program start: the time out field and the exit date (mm-dd-yyyy).
    void prepareAtStartUp();

private:
    QLineEdit *m_timeOut;
    QLineEdit *m_exitDate;
};

} // namespace kest
