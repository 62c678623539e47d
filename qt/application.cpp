#include "qt/application.h"

#include "qt/accessibility.h"
#include "qt/fonts.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QString>

namespace kestavo {

void PrepareApplication() {
    static const bool prepared = [] {
        QAccessible::installFactory(AccessibilityFor);
        RegisterFontSubstitutes();
        // Desktops match the window to its desktop entry by this id (Wayland
        // shows the right icon only with it).
        QGuiApplication::setDesktopFileName(QStringLiteral(KESTAVO_APPLICATION_ID));
        return true;
    }();
    (void)prepared;
}

}  // namespace kestavo
