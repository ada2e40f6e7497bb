#pragma once

#include "data/Sql.h"
#include "desk/Panel.h"
#include "reports/ReportStaging.h"

#include <QPointer>

class QComboBox;
class QGridLayout;
class QPushButton;

namespace kest {

class ReportWindow;

// What the report panels share: their fields in rows under the heading, Print, Refresh and
// Exit at the foot, the messages after Print, and the report window Print opens. Each panel
// says only what its Print is given and what its Refresh does to its fields.
class ReportPanel : public Panel
{
    Q_OBJECT
public:
    ReportPanel(DeskContext &ctx, ReportLayout layout, const QString &objectName,
                const QString &heading, QWidget *parent = nullptr);

    // Stages the report of what the fields hold and shows it, or the message of what failed.
    void print();
    // Empties the report's staged rows, then resets the fields as the panel does.
    void refresh();

    // The window the last Print opened, while it is open.
    ReportWindow *lastReportWindow() const;

    // The message a failed check shows.
    static QString checkMessage(ReportCheck check);

protected:
    // A caption and its field on the next row.
    void addField(const QString &caption, QWidget *field);
    // Print, Refresh and Exit in a row under the fields, named as given; created after the
    // fields, so that Tab reaches them last.
    void addButtons(const QString &printName, const QString &refreshName, const QString &exitName);

    // Print's staging of what the fields hold.
    virtual DbResult<StagedReport> stage() const = 0;
    // What Refresh does to the fields once the staged rows are emptied.
    virtual void resetFields() = 0;

    // A look-up that fails leaves its list as it is; Print reports failures.
    template<typename T>
    static bool found(const DbResult<T> &result)
    {
        if (!result.ok())
            lookUpFailed(result.error);
        return result.ok();
    }
    // Puts `items` in place of a list's items; what the list shows as its text stays.
    static void replaceItems(QComboBox *box, const QStringList &items);
    // Empties a list: its items and its text.
    static void empty(QComboBox *box);

private:
    static void lookUpFailed(const QSqlError &error);

    // After Print: the message of a failed check, or of a database failure (the panel stays as
    // it is), or the report in a window of its own beside the main window.
    void showPrinted(const DbResult<StagedReport> &printed);

    ReportLayout m_layout;
    QGridLayout *m_fields;
    QPointer<ReportWindow> m_lastWindow;
};

} // namespace kest
