/*
 * Wraps one QSettings INI file. It is either the per-user file for organisation and application
 * "kest" or the file at a given path. Named accessors cover the database location and the help
 * file, and value()/setValue() cover any other key.
 */
#include "desk/Settings.h"

namespace kest {

namespace {
// A key with a slash lands in an INI section: [database] location=… and [help] file=….
const QString kDatabaseKey = QStringLiteral("database/location");
const QString kHelpFileKey = QStringLiteral("help/file");
} // namespace

Settings::Settings()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("kest"), QStringLiteral("kest")))
{
}

Settings::Settings(const QString &iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

QString Settings::filePath() const { return m_settings->fileName(); }

// An unset key gives an invalid variant, which reads as the empty text.
QString Settings::database() const { return m_settings->value(kDatabaseKey).toString(); }
void Settings::setDatabase(const QString &location)
{
    m_settings->setValue(kDatabaseKey, location);
}

QString Settings::helpFile() const { return m_settings->value(kHelpFileKey).toString(); }
void Settings::setHelpFile(const QString &path) { m_settings->setValue(kHelpFileKey, path); }

QVariant Settings::value(const QString &key, const QVariant &fallback) const
{
    return m_settings->value(key, fallback);
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

// Writes any pending changes to the file now instead of waiting for QSettings to write them later.
void Settings::sync() { m_settings->sync(); }

} // namespace kest
