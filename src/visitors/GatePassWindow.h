#pragma once

#include "visitors/GatePassSlip.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace kest {

struct DeskContext;
class GatePassPrintWindow;

// frmGatePass ("Gate Pass Slip"): the issued visit as its pass will read, with "Print",
// "Save as PDF" and "Back". It shows over the main window, which waits until the slip is
// printed or put back.
class GatePassWindow : public QDialog
{
    Q_OBJECT
public:
    explicit GatePassWindow(DeskContext &ctx, QWidget *parent = nullptr);
    ~GatePassWindow() override;

    // Fills every field from the issued visit and shows the window. `itemQuantity` is the
    // total stored with the items, none when the visitor carries nothing.
    void showSlip(const GatePassSlip &slip, std::optional<int> itemQuantity);
    const GatePassSlip &slip() const { return m_slip; }

    // "Print": the printable layout on the printer, then the item texts on the visit's row.
    // A printer that cannot be started is passed over without a message.
    void print();
    // "Save as PDF": the same page into a file the user picks.
    void saveAsPdf();
    // "Back": nothing printed, nothing stored.
    void back();

    // The printer "Print" uses; none (the default) means the system's default printer.
    void setPrinter(QPrinter *printer) { m_printer = printer; }
    // Asks for the PDF file; given the suggested file name, returns the path or "" to cancel.
    // By default a file dialog.
    void setPdfPathChooser(std::function<QString(const QString &)> chooser)
    {
        m_choosePdfPath = std::move(chooser);
    }
    GatePassPrintWindow *printLayout() const { return m_layout.get(); }

Q_SIGNALS:
    // "Print" has ended, printed or not: the desk goes on with the next visitor.
    void printDone();
    // "Back" was chosen.
    void backChosen();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QLineEdit *addField(const QString &name);
    QWidget *buildHeader();
    QWidget *buildSignatures();

    DeskContext &m_ctx;
    GatePassSlip m_slip;
    std::optional<int> m_itemQuantity;
    QPrinter *m_printer = nullptr;
    std::function<QString(const QString &)> m_choosePdfPath;
    // A window of its own, not a child: its fields carry the same names as the slip's.
    std::unique_ptr<GatePassPrintWindow> m_layout;

    QLabel *m_gatePass;
    QLabel *m_cardNo;
    QLabel *m_picture;
    QLineEdit *m_firstName;
    QLineEdit *m_middleName;
    QLineEdit *m_lastName;
    QLineEdit *m_company;
    QLineEdit *m_date;
    QLineEdit *m_dept;
    QLineEdit *m_empFirst;
    QLineEdit *m_empMiddle;
    QLineEdit *m_empLast;
    QLineEdit *m_timeIn;
    QLineEdit *m_items[3];
    QPushButton *m_print;
    QPushButton *m_savePdf;
    QPushButton *m_back;
};

} // namespace kest
