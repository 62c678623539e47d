#pragma once

#include <QObject>
#include <QString>

namespace kestavo {

// What a screen reader announces when a command has run. To assistive
// tools it is a notification inside the window that shows with each
// announcement's text, as the notifications they present when they appear;
// it is no widget, and nothing of it shows on the screen.
class Announcer : public QObject {
    Q_OBJECT

  public:
    explicit Announcer(QObject* window);

    void announce(const QString& text);
    const QString& text() const { return text_; }
    bool showing() const { return showing_; }

  private:
    QString text_;
    bool showing_ = false;
};

}  // namespace kestavo
