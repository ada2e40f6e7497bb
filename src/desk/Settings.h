#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>

namespace kest {

// The program's settings file (an INI file). Tests give it a file of their own.
class Settings
{
public:
    // The user's settings file (~/.config/kest/kest.ini on Linux).
    Settings();
    explicit Settings(const QString &iniPath);

    QString filePath() const;

    // Where the desk database is: a file path or a postgresql:// URL. Empty: the default file.
    QString database() const;
    void setDatabase(const QString &location);

    // The help page shown by Help. Empty: the help bundled with the program.
    QString helpFile() const;
    void setHelpFile(const QString &path);

    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    void setValue(const QString &key, const QVariant &value);
    void sync();

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace kest
