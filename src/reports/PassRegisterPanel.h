#pragma once

#include "reports/ReportPanel.h"

class QLineEdit;

namespace kest {

// frmPassRegister ("Pass Re&gister"): the register of a range of gate pass numbers in the
// report window (Print, PDF, CSV).
class PassRegisterPanel : public ReportPanel
{
    Q_OBJECT
public:
    explicit PassRegisterPanel(DeskContext &ctx, QWidget *parent = nullptr);

    void open() override;

protected:
    DbResult<StagedReport> stage() const override;
    void resetFields() override;

private:
    QLineEdit *m_from;
    QLineEdit *m_to;
};

} // namespace kest
