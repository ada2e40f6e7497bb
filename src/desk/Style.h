#pragma once

class QApplication;

namespace kest {

// The desk's look: Fusion with a calm palette, a dark heading strip, framed panels.
void applyDeskStyle(QApplication &app);

} // namespace kest
