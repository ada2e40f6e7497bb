#pragma once

#include <QColor>
#include <QString>

namespace kest {

// The desk's colours, shared by the windows' style sheets and the printed documents, so the
// screen and the paper look like one program.
namespace palette {
inline const QColor kInk(0x1b, 0x26, 0x2c); // body text on paper
inline const QColor kCaption(0x4a, 0x5d, 0x68); // captions on paper
inline const QColor kTeal(0x15, 0x4a, 0x63); // headings, the heading strip
inline const QColor kTealDark(0x0d, 0x33, 0x45); // borders on teal, text on light blue
inline const QColor kTealLight(0x1f, 0x6f, 0x8b); // the heading strip's other end
inline const QColor kAmber(0xf2, 0xb1, 0x34); // accents
inline const QColor kCream(0xf4, 0xf1, 0xe8); // text on teal
inline const QColor kRule(0x8f, 0xa0, 0xab); // printed rules and frames
inline const QColor kBorder(0xc9, 0xd3, 0xda); // panel borders and rules on screen
inline const QColor kGrid(0xc9, 0xd8, 0xe1); // the printed fields' grid
inline const QColor kTint(0xee, 0xf5, 0xf9); // printed field background
inline const QColor kNumberTint(0xcf, 0xe8, 0xf7); // the gate pass number's background
inline const QColor kRed(0xa8, 0x32, 0x28); // the printed return note
inline const QColor kNoteTint(0xfd, 0xf1, 0xd6); // its background
inline const QColor kMuted(0x5b, 0x6b, 0x75); // secondary text on screen
inline const QColor kFaint(0x8a, 0x96, 0x9e); // credits, empty photo boxes
inline const QColor kDashed(0x9f, 0xb0, 0xbb); // the empty photo box's frame
inline const QColor kPanelBack(0xee, 0xf1, 0xf3); // behind the panels
inline const QColor kPhotoBack(0xf5, 0xf8, 0xfa); // photo boxes
inline const QColor kReadOnlyBack(0xf1, 0xf3, 0xf5); // read-only fields
inline const QColor kFieldText(0x33, 0x33, 0x33); // text in read-only fields
inline const QColor kButton(0xf7, 0xf8, 0xf9); // buttons

// A style sheet written with the colours' names between braces ({teal}, {amber} ...), filled in.
QString styleSheet(QString sheet);

// "#rrggbb", for style sheets.
inline QString css(const QColor &color) { return color.name(); }
} // namespace palette

} // namespace kest
