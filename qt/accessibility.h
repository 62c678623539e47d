#pragma once

// How assistive tools meet the window: a frame with its title, whose last
// child is the announcer of the commands, and text boxes that give their
// text whole.

class QAccessibleInterface;
class QObject;
class QString;

namespace kestavo {

// An accessibility factory (QAccessible::installFactory) for the windows
// (the grading window and the class-list view), their announcers and the
// text boxes; null for everything else.
QAccessibleInterface* AccessibilityFor(const QString& className, QObject* object);

}  // namespace kestavo
