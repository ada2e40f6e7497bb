/*
 * Fills the brace-named colour placeholders of a style sheet with the palette's colours, written
 * as #rrggbb text.
 */
#include "desk/Palette.h"

#include <QList>
#include <utility>

namespace kest::palette {

QString styleSheet(QString sheet)
{
    // The list is built once, on the first call. Only the names listed here are replaced; any
    // other braced name stays in the sheet as written.
    static const QList<std::pair<QLatin1String, QColor>> names = {
        {QLatin1String("{ink}"), kInk},
        {QLatin1String("{teal}"), kTeal},
        {QLatin1String("{tealDark}"), kTealDark},
        {QLatin1String("{tealLight}"), kTealLight},
        {QLatin1String("{amber}"), kAmber},
        {QLatin1String("{cream}"), kCream},
        {QLatin1String("{border}"), kBorder},
        {QLatin1String("{numberTint}"), kNumberTint},
        {QLatin1String("{muted}"), kMuted},
        {QLatin1String("{faint}"), kFaint},
        {QLatin1String("{dashed}"), kDashed},
        {QLatin1String("{panelBack}"), kPanelBack},
        {QLatin1String("{photoBack}"), kPhotoBack},
        {QLatin1String("{readOnlyBack}"), kReadOnlyBack},
        {QLatin1String("{fieldText}"), kFieldText},
    };
    // Each name is replaced everywhere it occurs, so "color: {teal}" becomes "color: #154a63". The
    // closing brace keeps {teal} from matching inside {tealDark}.
    for (const auto &[name, color] : names)
        sheet.replace(name, css(color));
    return sheet;
}

} // namespace kest::palette
