#pragma once

#include <QFileDialog>
#include <QFileIconProvider>
#include <QString>

class QWidget;

namespace kest {

// Icons and type names for the files a dialog lists, from the name alone. The standard
// provider opens files to tell their type by their contents; inside the desk that is fatal for
// the database: a close() of db2.sqlite, its -wal or its -shm by anything but SQLite drops
// every POSIX lock the process holds on it, and another process closing the file then takes
// itself for the last user and deletes the write-ahead log under the desk.
class NameOnlyIconProvider : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override;
    QString type(const QFileInfo &info) const override;
};

// The one place that builds the program's file dialogs: every one lists folders through
// NameOnlyIconProvider, and none is the platform's own dialog, whose file-type detection
// (and thumbnails) would open the files it lists.
class FileDialogs
{
public:
    // A dialog ready to show: `start` is a folder, or a file whose folder is shown and whose
    // name is proposed; empty, the user's home folder. The caller owns it.
    static QFileDialog *create(QWidget *parent, const QString &caption, const QString &start,
                               const QString &filter, QFileDialog::AcceptMode mode);
    // The file chosen to read, or an empty text when the dialog was cancelled.
    static QString openFileName(QWidget *parent, const QString &caption, const QString &start,
                                const QString &filter);
    // The file chosen to write (the dialog asks before an existing one is replaced), or an
    // empty text when the dialog was cancelled.
    static QString saveFileName(QWidget *parent, const QString &caption, const QString &start,
                                const QString &filter);
    // The provider every dialog uses; it lives as long as the program.
    static QAbstractFileIconProvider *iconProvider();
};

} // namespace kest
