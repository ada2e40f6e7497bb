#include "desk/FileDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace kest {

QIcon NameOnlyIconProvider::icon(const QFileInfo &info) const
{
    // isRoot and isDir come from the folder's listing (stat), never from the file itself.
    if (info.isRoot())
        return icon(QAbstractFileIconProvider::Drive);
    if (info.isDir())
        return icon(QAbstractFileIconProvider::Folder);
    return icon(QAbstractFileIconProvider::File);
}

QString NameOnlyIconProvider::type(const QFileInfo &info) const
{
    if (info.isRoot())
        return QFileDialog::tr("Drive");
    if (info.isDir())
        return QFileDialog::tr("Folder");
    const QString suffix = info.suffix();
    if (suffix.isEmpty())
        return QFileDialog::tr("File");
    return QFileDialog::tr("%1 File").arg(suffix.toUpper());
}

QAbstractFileIconProvider *FileDialogs::iconProvider()
{
    // Shared by every dialog and by the threads that list their folders; never deleted, so
    // no dialog or listing outlives it.
    static auto *const provider = new NameOnlyIconProvider;
    return provider;
}

QFileDialog *FileDialogs::create(QWidget *parent, const QString &caption, const QString &start,
                                 const QString &filter, QFileDialog::AcceptMode mode)
{
    // The platform's dialogs are never used, not even built: their helpers list folders on
    // their own terms.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    auto *dialog = new QFileDialog(parent, caption);
    dialog->setObjectName(QStringLiteral("fileDialog"));
    // Before anything is listed: the model reads the options and the provider when it starts.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(iconProvider());
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                        : QFileDialog::ExistingFile);
    dialog->setNameFilter(filter);
    // Without a start of its own a dialog opens in the user's home folder, never in the folder
    // the desk was started from, which may hold the database.
    if (start.isEmpty()) {
        dialog->setDirectory(QDir::homePath());
    } else {
        const QFileInfo where(start);
        if (where.isDir()) {
            dialog->setDirectory(where.absoluteFilePath());
        } else {
            dialog->setDirectory(where.absolutePath());
            dialog->selectFile(where.fileName());
        }
    }
    return dialog;
}

namespace {

QString chosenFile(QFileDialog *made)
{
    const QPointer<QFileDialog> dialog(made);
    const int result = dialog->exec();
    // A parent closed while the dialog ran takes the dialog with it.
    if (!dialog)
        return QString();
    const QString file = result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return file;
}

} // namespace

QString FileDialogs::openFileName(QWidget *parent, const QString &caption, const QString &start,
                                  const QString &filter)
{
    return chosenFile(create(parent, caption, start, filter, QFileDialog::AcceptOpen));
}

QString FileDialogs::saveFileName(QWidget *parent, const QString &caption, const QString &start,
                                  const QString &filter)
{
    return chosenFile(create(parent, caption, start, filter, QFileDialog::AcceptSave));
}

} // namespace kest
