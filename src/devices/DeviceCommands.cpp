/*
 * Carries out the device menu commands. Each command asks for files through a replaceable chooser,
 * reads or writes program paths through DevicePathStore, and shows database failures through the
 * context's messenger. Results for the visitor entry leave as signals: entryWanted is emitted
 * before a launch or a picture choice, pictureLoaded after a picture choice that was read or
 * cancelled, and cardRead after a successful card read.
 */
#include "devices/DeviceCommands.h"

#include "desk/DeskContext.h"
#include "desk/FileDialogs.h"
#include "desk/Messenger.h"
#include "desk/Settings.h"
#include "desk/Titles.h"
#include "devices/PictureFile.h"
#include "devices/ProgramLauncher.h"

#include <QDir>
#include <QPointer>
#include <QSqlError>

namespace kest {

DeviceCommands::DeviceCommands(DeskContext &ctx, QWidget *dialogParent)
    : QObject(dialogParent)
    , m_ctx(ctx)
{
    // The chooser holds a QPointer, so a dialog opened after the parent widget is gone gets a null
    // parent rather than a dangling one.
    QPointer<QWidget> parent(dialogParent);
    m_chooseFile = [parent](const QString &caption, const QString &filter) {
        return FileDialogs::openFileName(parent, caption, QString(), filter);
    };
}

bool DeviceCommands::failed(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    // The database's own error text is shown under the versioned title.
    m_ctx.messenger.message(error.text(), titleVersion(), MessageIcon::Critical);
    return true;
}

void DeviceCommands::choosePath(DeviceProgram program)
{
    const QString caption =
        program == DeviceProgram::CardScanner ? tr("Scanner Path") : tr("Web Cam Path");
    const QString path = m_chooseFile(caption, tr("All files (*)"));
    // A cancelled dialog gives the empty path, which removes the stored path. The user name is
    // passed so that the audit entry can name who made the change.
    failed(DevicePathStore(m_ctx.db, m_ctx.session.userName)
               .setProgramPath(program, QDir::toNativeSeparators(path))
               .error);
}

void DeviceCommands::launch(DeviceProgram program)
{
    Q_EMIT entryWanted();
    // This is a read only, so no user name is needed.
    const auto path = DevicePathStore(m_ctx.db).programPath(program);
    // A read failure has already been shown by failed(); an empty optional means no path is
    // stored.
    if (failed(path.error) || !path.value)
        return; // no path stored: nothing happens
    // Only a failed start brings up the install message, with a different text for each program.
    if (ProgramLauncher::startDetached(*path.value))
        return;
    m_ctx.messenger.message(program == DeviceProgram::CardScanner
                                ? tr("Please Installed the syscanbcren software")
                                : tr("Please Install the webcam software"),
                            titleApp(), MessageIcon::None);
}

void DeviceCommands::loadPicture()
{
    Q_EMIT entryWanted();
    const QString path = m_chooseFile(tr("Load Picture"), PictureFile::dialogFilter());
    QImage picture;
    // A cancelled dialog gives an empty path, which skips loading and leaves the picture null.
    if (!path.isEmpty()) {
        picture = PictureFile::load(path);
        if (picture.isNull()) {
            // The picture box keeps what it showed; nothing was loaded, so nothing is recorded.
            m_ctx.messenger.message(tr("The picture %1 could not be read. Choose a JPEG, BMP, "
                                       "GIF or PNG picture.")
                                        .arg(QDir::toNativeSeparators(path)),
                                    titleVersion(), MessageIcon::Warning);
            return;
        }
    }
    // Cancelling empties the picture box, and is recorded as an empty path.
    Q_EMIT pictureLoaded(picture, path);
    // The load is recorded after the signal, so a database failure is shown but the entry keeps
    // the picture it was sent.
    failed(DevicePathStore(m_ctx.db).recordPicture(QDir::toNativeSeparators(path)).error);
}

void DeviceCommands::updateVisitorRecord()
{
    // The card file's location comes from the settings. On a failed read, the reader's message for
    // that failure and file is shown and nothing is emitted.
    const QString file = ScannedCardReader::cardFile(m_ctx.settings);
    const ScannedCardReader::Result read = m_cardReader.read(file);
    if (!read.ok()) {
        m_ctx.messenger.message(ScannedCardReader::message(read.failure, file), titleVersion(),
                                MessageIcon::Warning);
        return;
    }
    Q_EMIT cardRead(read.card);
}

} // namespace kest
