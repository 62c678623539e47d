#pragma once

#include "qt/push_button.h"

#include <QColor>
#include <QImage>

namespace kestavo {

// A push button in the graphical style: a raised face filled with the
// button's own colour, showing its picture centred (the pressed picture
// while held down) or its caption, and the focus ring when focused.
class GraphicalButton : public PushButton {
    Q_OBJECT

  public:
    explicit GraphicalButton(QWidget* parent = nullptr);

    void setFaceColour(const QColor& colour);
    QColor faceColour() const { return face_; }
    void setPictures(const QImage& picture, const QImage& pressedPicture);
    // The pictures drawn at this share of their natural size, as the
    // window is where it is scaled down to fit its screen.
    void setPictureScale(qreal scale);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor face_;
    QImage picture_;
    QImage pressedPicture_;
    qreal pictureScale_ = 1;
};

}  // namespace kestavo
