#pragma once
// Where every control of the main window sits, and its colours and fonts.
// Rectangles are kept in twips, as the window was designed, and turned into
// pixels at 15 twips per pixel; fonts are sized in points at 96 dots per inch,
// so the layout comes out the same on every display.
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include "surface/drawing_surface.h"  // kTwipsPerPixel

namespace stillreel::layout {

inline constexpr int kDesignDotsPerInch = 96;
inline constexpr int kPointsPerInch = 72;

struct TwipsRect {
  int left, top, width, height;
};

constexpr QRect ToPixels(TwipsRect r) {
  return QRect(r.left / kTwipsPerPixel, r.top / kTwipsPerPixel, r.width / kTwipsPerPixel,
               r.height / kTwipsPerPixel);
}

inline constexpr int kClientWidthTwips = 7500;
inline constexpr int kClientHeightTwips = 4980;

// From the top of the stacking order down. PicturePreview and Label1 lie
// inside Picture1, which sits at 0,0, so their numbers read the same either way.
inline constexpr TwipsRect kPictureProgress{3780, 2760, 3420, 195};
inline constexpr TwipsRect kCommand2{5580, 4470, 1515, 375};
inline constexpr TwipsRect kCommand1{3990, 4470, 1515, 375};
inline constexpr TwipsRect kPicture3{270, 5400, 3525, 2205};  // below the client area: never seen
inline constexpr TwipsRect kPicProgress{0, 4200, 7500, 75};
inline constexpr TwipsRect kPicture2{0, 4200, 7500, 135};
inline constexpr TwipsRect kPicture1{0, 0, 7500, 4200};
inline constexpr TwipsRect kPicturePreview{3780, 390, 3375, 2385};
inline constexpr TwipsRect kLabel1{2580, 3120, 4545, 585};
// Below the caption, above the bottom band: where the last picture went.
inline constexpr TwipsRect kSavedLine{2580, 3720, 4545, 420};

// The classic 3-D face colour, which this platform has no system setting for.
inline const QColor kButtonFace(240, 240, 240);
inline const QColor kStripBackground(224, 224, 224);
inline const QColor kPicProgressBack(128, 128, 128);
inline const QColor kPicture2Back(64, 64, 64);
inline const QColor kLabelText(64, 64, 64);

inline constexpr double kWindowFontPoints = 8.25;
inline constexpr double kStripFontPoints = 6.75;

// A widget font of the family (or its stand-in) at the size the points give at 96 dpi.
QFont WidgetFont(const QString& family, double points, bool bold);

}  // namespace stillreel::layout
