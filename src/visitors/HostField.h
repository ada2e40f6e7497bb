#pragma once

#include "masters/HostFinder.h"

#include <QList>
#include <QObject>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace kest {

struct DeskContext;

// The entry panel's Host field (txtHostFind): as the receptionist types any part of an
// employee's name, id or department, a list under the field offers the employees that match;
// choosing one (arrow keys and Enter, or a click) hands the employee on, and the panel fills
// the department and name lists from it. The employees are read when the field is entered, so
// a change of the employee master is seen at the next visitor.
class HostField : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMostOffered = 12;

    HostField(DeskContext &ctx, QWidget *parent);

    QLineEdit *field() const { return m_field; }
    void clear();

Q_SIGNALS:
    void hostChosen(const kest::Employee &employee);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void readHosts();
    void offer(const QString &typed);
    void choose(const QString &shown);

    DeskContext &m_ctx;
    QLineEdit *m_field;
    QStringListModel *m_offered;
    QCompleter *m_completer;
    QList<Host> m_hosts;
    QList<Host> m_matching;
};

} // namespace kest
