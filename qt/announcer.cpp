#include "qt/announcer.h"

#include <QAccessible>

namespace kestavo {
namespace {

void Tell(QObject* announcer, QAccessible::Event type) {
    QAccessibleEvent event(announcer, type);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

Announcer::Announcer(QObject* window) : QObject(window) {
    setObjectName(QStringLiteral("announcer"));
}

// Screen readers present a notification as it comes to show: a second
// announcement hides the first before it shows.
void Announcer::announce(const QString& text) {
    if (showing_) {
        showing_ = false;
        Tell(this, QAccessible::ObjectHide);
    }
    text_ = text;
    Tell(this, QAccessible::NameChanged);
    showing_ = true;
    Tell(this, QAccessible::ObjectShow);
}

}  // namespace kestavo
