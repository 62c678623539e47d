#include "ui/application.h"

#include "ui/fonts.h"
#include "ui/main_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QString>

namespace kestavo {
namespace {

// Assistive tools meet the window as a frame with its title, not as a
// nameless filler.
QAccessibleInterface* WindowAccessibility(const QString& className, QObject* object) {
    if (className == QLatin1String(MainWindow::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

}  // namespace

void PrepareApplication() {
    static const bool prepared = [] {
        QAccessible::installFactory(WindowAccessibility);
        RegisterFontSubstitutes();
        // Desktops match the window to its desktop entry by this id (Wayland
        // shows the right icon only with it).
        QGuiApplication::setDesktopFileName(QStringLiteral(KESTAVO_APPLICATION_ID));
        return true;
    }();
    (void)prepared;
}

}  // namespace kestavo
