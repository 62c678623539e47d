#include "qt/focus_ring.h"

#include "qt/control_colours.h"

#include <QPainter>
#include <QRegion>

namespace kestavo {
namespace {

// A band of kFocusBandPixels inside `outside`; filled, so that it covers
// whole pixels at any device pixel ratio.
void PaintBand(QPainter& painter, const QRect& outside, RgbColour colour) {
    const int band = kFocusBandPixels;
    const QRegion ring =
        QRegion(outside).subtracted(QRegion(outside.adjusted(band, band, -band, -band)));
    for (const QRect& part : ring) painter.fillRect(part, ToQColor(colour));
}

}  // namespace

void PaintFocusRing(QPainter& painter, const QRect& rect, const FocusRing& ring) {
    PaintBand(painter, rect, ring.outer);
    if (ring.inner) {
        const int band = kFocusBandPixels;
        PaintBand(painter, rect.adjusted(band, band, -band, -band), *ring.inner);
    }
}

}  // namespace kestavo
