#include "qt/graphical_button.h"

#include <qdrawutil.h>
#include <QPainter>
#include <QStyle>

namespace kestavo {

GraphicalButton::GraphicalButton(QWidget* parent) : PushButton(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphicalButton::setFaceColour(const QColor& colour) {
    face_ = colour;
    update();
}

void GraphicalButton::setPictures(const QImage& picture, const QImage& pressedPicture) {
    picture_ = picture;
    pressedPicture_ = pressedPicture;
    update();
}

void GraphicalButton::setPictureScale(qreal scale) {
    pictureScale_ = scale;
    update();
}

void GraphicalButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool sunken = isDown() || isChecked();
    const QBrush faceBrush(face_.isValid() ? face_ : palette().color(QPalette::Button));
    qDrawWinButton(&painter, rect(), palette(), sunken, &faceBrush);

    // The content moves one pixel down and right while pressed, as on a
    // classic button face.
    const QRect content =
        rect().adjusted(2, 2, -2, -2).translated(sunken ? QPoint(1, 1) : QPoint());
    const QImage& shown = sunken && !pressedPicture_.isNull() ? pressedPicture_ : picture_;
    if (!shown.isNull()) {
        const QSize size = (shown.deviceIndependentSize() * pictureScale_).toSize();
        const QRect target = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, size, content);
        painter.save();
        painter.setClipRect(content);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, pictureScale_ != 1);
        painter.drawImage(target, shown);
        painter.restore();
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::ButtonText));
        painter.drawText(content, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
    // The ring whenever the button has the focus, so that keyboard users see
    // where the focus is from the first moment.
    if (hasFocus()) PaintFocusRing(painter, rect(), focusRing());
}

}  // namespace kestavo
