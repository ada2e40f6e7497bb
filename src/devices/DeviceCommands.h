#pragma once

#include "devices/DevicePathStore.h"
#include "devices/ScannedCard.h"

#include <QImage>
#include <QObject>
#include <functional>

class QWidget;

namespace kest {

struct DeskContext;

// The commands of the Setting and Options menus that work with the outside devices: the paths
// of the scanner's and the camera's programs, starting them, loading a picture, and filling the
// visitor entry from a scanned card. The work is done by the stores and readers of the core;
// this class asks for files, calls them and shows the outcome. What reaches the visitor entry
// goes out as values (the signals); the window hands them to the entry panel.
class DeviceCommands : public QObject
{
    Q_OBJECT
public:
    // Asks for a file: the caption and the filter of the dialog; the empty text when cancelled.
    using ChooseFile = std::function<QString(const QString &caption, const QString &filter)>;

    DeviceCommands(DeskContext &ctx, QWidget *dialogParent);

    // Tests answer the file dialogs and name the card reader program.
    void setFileChooser(ChooseFile choose) { m_chooseFile = std::move(choose); }
    void setCardReader(ScannedCardReader reader) { m_cardReader = std::move(reader); }

    // "Scanner Path " and "Web Cam Path": the chosen program's path is stored; Cancel removes it.
    void choosePath(DeviceProgram program);
    // "&Scan &Card" and "&Snap &Photo": shows the entry panel and starts the stored program.
    void launch(DeviceProgram program);
    // "&Load Picture": a picture file into the entry panel's photo box.
    void loadPicture();
    // "&Update Visitor Record": the first scanned card into the entry panel's four fields.
    void updateVisitorRecord();

Q_SIGNALS:
    // The visitor entry is wanted, shown alone (before a program starts or a picture is asked
    // for).
    void entryWanted();
    // A picture for the entry's photo box and its path; a null picture and the empty path
    // when the choice was cancelled.
    void pictureLoaded(const QImage &picture, const QString &path);
    // A scanned card for the entry's four fields.
    void cardRead(const kest::ScannedCard &card);

private:
    // Shows a database failure; true when there was one.
    bool failed(const QSqlError &error);

    DeskContext &m_ctx;
    ChooseFile m_chooseFile;
    ScannedCardReader m_cardReader;
};

} // namespace kest
