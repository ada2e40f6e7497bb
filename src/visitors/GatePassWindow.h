#pragma once

#include "visitors/GatePassSlip.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;

namespace kest {

struct DeskContext;
class GatePassPreviewWindow;

// frmGatePass ("Gate Pass Slip"): the issued visit as its pass will read, with "Print",
// "Preview", "Save as PDF" and "Back". A window of its own: while it shows, the main window is
// hidden; "Print", "Back" and closing the slip show the main window again.
class GatePassWindow : public QDialog
{
    Q_OBJECT
public:
    // `mainWindow`: the window hidden while the slip shows.
    GatePassWindow(DeskContext &ctx, QWidget *mainWindow);
    ~GatePassWindow() override;

    // Fills every field from the issued visit and shows the window. `itemQuantity` is the
    // total stored with the items, none when the visitor carries nothing.
    void showSlip(const GatePassSlip &slip, std::optional<int> itemQuantity);
    const GatePassSlip &slip() const { return m_slip; }

    // "Print": the pass on the printer, then the item texts on the visit's row. A printer that
    // cannot be started is passed over without a message.
    void print();
    // "Preview": the printed pass in frmGatePassPrint.
    void preview();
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
    // The preview window; none before the first "Preview".
    GatePassPreviewWindow *previewWindow() const { return m_preview.get(); }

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
    // Hides the slip (and its preview) and shows the main window again.
    void leave();
    QWidget *buildHeader();
    QWidget *buildSignatures();

    DeskContext &m_ctx;
    GatePassSlip m_slip;
    std::optional<int> m_itemQuantity;
    QPrinter *m_printer = nullptr;
    std::function<QString(const QString &)> m_choosePdfPath;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<GatePassPreviewWindow> m_preview;

    QLabel *m_gatePass;
    QLabel *m_cardNo;
    QLabel *m_picture;
    QLineEdit *m_firstName;
    QLineEdit *m_middleName;
    QLineEdit *m_lastName;
    QLineEdit *m_company;
    QLineEdit *m_date;
    QLineEdit *m_dept;
    QLineEdit *m_employeeFirst;
    QLineEdit *m_employeeMiddle;
    QLineEdit *m_employeeLast;
    QLineEdit *m_timeIn;
    QLineEdit *m_items[kItemSlots];
    QPushButton *m_print;
    QPushButton *m_previewButton;
    QPushButton *m_savePdf;
    QPushButton *m_back;
};

} // namespace kest
