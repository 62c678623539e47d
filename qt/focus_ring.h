#pragma once

// The focus ring of window/colours.h on Qt's widgets.

#include "window/colours.h"

#include <QRect>

class QPainter;

namespace kestavo {

// Paints the ring's bands along the inside of `rect`, outer band first.
void PaintFocusRing(QPainter& painter, const QRect& rect, const FocusRing& ring);

// What a focusable control of the window keeps to draw its ring with.
class FocusRingHolder {
  public:
    void setFocusRing(const FocusRing& ring) { ring_ = ring; }
    const FocusRing& focusRing() const { return ring_; }

  private:
    FocusRing ring_{};
};

}  // namespace kestavo
