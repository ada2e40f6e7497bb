#pragma once

#include "privacy/WatchList.h"

#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSqlError;
class QTableWidget;

namespace kest {

struct DeskContext;

// Admin > Watch List: the entries with who added them when; an entry chosen in the list fills
// the fields below, where it is changed or removed, or a new one added.
class WatchListWindow : public QWidget
{
    Q_OBJECT
public:
    explicit WatchListWindow(DeskContext &ctx, QWidget *parent = nullptr);

    // Reads the list again and empties the fields.
    void reload();

    // The buttons' work.
    void addEntry();
    void changeEntry();
    void removeEntry();

    const QList<WatchListEntry> &entries() const { return m_entries; }

private:
    void showChosen();
    // The fields as an entry (without number); none when a name is missing (said so).
    std::optional<WatchListEntry> readFields();
    // Shows a database failure; true when there was one.
    bool failed(const QSqlError &error);
    void select(qint64 id);

    DeskContext &m_ctx;
    QTableWidget *m_grid;
    QLineEdit *m_firstName;
    QLineEdit *m_lastName;
    QLineEdit *m_company;
    QLineEdit *m_note;
    QComboBox *m_level;
    QCheckBox *m_hasUntil;
    QDateEdit *m_until;
    QPushButton *m_add;
    QPushButton *m_change;
    QPushButton *m_remove;
    QPushButton *m_close;
    QList<WatchListEntry> m_entries;
};

// Opens the window (one per parent), its list read anew.
WatchListWindow *openWatchList(DeskContext &ctx, QWidget *parent);

} // namespace kest
