#pragma once

#include "data/Sql.h"
#include "desk/Panel.h"
#include "reports/ReportStaging.h"

#include <QPointer>
#include <initializer_list>

class QComboBox;
class QGridLayout;
class QPushButton;

namespace kest {

class ReportWindow;

// What the report panels share: their fields in rows under the heading, Print, Refresh and
// Exit at the foot, the messages after Print, and the report window Print opens.
class ReportPanel : public Panel
{
    Q_OBJECT
public:
    ReportPanel(DeskContext &ctx, const QString &objectName, const QString &heading,
                QWidget *parent = nullptr);

    // The window the last Print opened, while it is open.
    ReportWindow *lastReportWindow() const;

    // The message a failed check shows.
    static QString checkMessage(ReportCheck check);

protected:
    // A caption and its field on the next row.
    void addField(const QString &caption, QWidget *field);
    void addButtons(std::initializer_list<QPushButton *> buttons);

    // After Print: the message of a failed check, or of a database failure (the panel stays as
    // it is), or the report in a window of its own beside the main window. True when shown.
    bool showPrinted(const DbResult<StagedReport> &printed);
    // Refresh's emptying of the staging table; a failure is reported.
    void clearStaged(ReportLayout layout);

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

    QGridLayout *m_fields;
    QPointer<ReportWindow> m_lastWindow;
};

} // namespace kest
