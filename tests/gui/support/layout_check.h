// Looks at a laid-out window as a user would: every text must fit its
// control, and no two controls may cover each other (a group box frames
// its controls and is left out).
#pragma once

#include <QStringList>

class QWidget;

namespace lw::test {

// One line per control whose text does not fit.
QStringList ClippedTexts(const QWidget& window);
// One line per pair of sibling controls that overlap.
QStringList OverlappingControls(const QWidget& window);

}  // namespace lw::test
