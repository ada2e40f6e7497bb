#pragma once

#include <QString>

class QComboBox;
class QDate;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kest {

// Small builders for the fields of a panel: each widget gets its control name as objectName.
QLineEdit *makeLineEdit(QWidget *parent, const QString &name, int maxLength = 0,
                        const QString &toolTip = {});
QComboBox *makeComboBox(QWidget *parent, const QString &name, bool editable,
                        const QString &toolTip = {});
QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption);
// A date picker with a calendar, showing dd-mm-yyyy in Western digits whatever the locale,
// from the year 1601 to 9999.
QDateEdit *makeDatePicker(QWidget *parent, const QString &name, const QString &toolTip,
                          const QDate &date);
// A caption for a field; `buddy` gets the focus on the caption's mnemonic.
QLabel *makeLabel(QWidget *parent, const QString &caption, QWidget *buddy = nullptr,
                  const QString &name = {});

} // namespace kest
