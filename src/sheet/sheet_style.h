#pragma once
// Colours and fonts of the contact sheet.
#include <QColor>

#include "surface/surface_font.h"

namespace stillreel {

// A button-face grey: the sheet shows it wherever no thumbnail lies. The
// desktop has no such system colour to read, so it is fixed here.
inline const QColor kSheetBackColor(240, 240, 240);
inline const QColor kSheetTextGrey(64, 64, 64);  // header text and label outlines
inline const QColor kLabelFaceWhite(255, 255, 255);
inline const QColor kLabelPlate(64, 64, 64, 224);  // behind each label: seven eighths dark grey

inline constexpr const char* kSheetFontName = kLayoutFontFamily;
inline constexpr double kHeaderLargePoints = 8;  // lines 1 and 3, bold
inline constexpr double kHeaderSmallPoints = 7;  // lines 2, 4 and 5, regular
inline constexpr double kLabelPoints = 7;        // cell labels, bold

}  // namespace stillreel
