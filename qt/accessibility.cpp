/*
 * Builds the objects through which Qt describes the window, its text boxes and its announcer to
 * assistive tools. AccessibilityFor picks one by class name, and it then answers from the live
 * object it wraps, keeping no copy of text, cursor or selection. The window's interface places the
 * announcer after its widgets, and the announcer's interface names the window as its parent, so
 * the tree reads the same in both directions. Text offsets count from 0, and an end offset lies
 * just past the last character.
 */
#include "qt/accessibility.h"

#include "qt/announcer.h"
#include "qt/main_window.h"
#include "qt/text_box.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QString>

namespace kestavo {
namespace {

// The announcer as a notification: its text is its name, and it is
// invisible but while it shows an announcement.
class AnnouncementAccessibility : public QAccessibleObject {
  public:
    explicit AnnouncementAccessibility(Announcer* announcer) : QAccessibleObject(announcer) {}

    QAccessible::Role role() const override { return QAccessible::Notification; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? announcer()->text() : QString();
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        // Announcer::announce changes showing() before it sends ObjectHide or ObjectShow, so a
        // tool that asks for the state on either event finds it in step.
        state.invisible = !announcer()->showing();
        return state;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(announcer()->parent());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

  private:
    Announcer* announcer() const { return static_cast<Announcer*>(object()); }
};

// The window as a frame with its title; after its widgets, the announcer.
class WindowAccessibility : public QAccessibleWidget {
  public:
    explicit WindowAccessibility(QWidget* window)
        : QAccessibleWidget(window, QAccessible::Window) {}

    int childCount() const override {
        // With three widgets and an announcer the count is 4: indexes 0 to 2 are the widgets and 3
        // is the announcer. child() and indexOfChild() must keep to the same numbering.
        return QAccessibleWidget::childCount() + (announcement() != nullptr ? 1 : 0);
    }
    QAccessibleInterface* child(int index) const override {
        if (index == QAccessibleWidget::childCount()) return announcement();
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Without the null check, a null child in a window that has no announcer would match the
        // null from announcement() and be given an index.
        if (child != nullptr && child == announcement()) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

  private:
    // Looks the announcer up at each call, so it may be made after this interface. Qt caches one
    // interface per object, which is why indexOfChild can compare pointers.
    QAccessibleInterface* announcement() const {
        auto* announcer = widget()->findChild<Announcer*>(QString(), Qt::FindDirectChildrenOnly);
        return announcer != nullptr ? QAccessible::queryAccessibleInterface(announcer) : nullptr;
    }
};

// A text box as screen readers need it. Qt's own interface reports an empty
// run of text attributes at every offset, from which a screen reader builds
// the line it speaks and so drops its last character: here one run covers
// the whole text.
class TextBoxAccessibility : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
  public:
    explicit TextBoxAccessibility(TextBox* box)
        : QAccessibleWidget(box, QAccessible::EditableText) {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    }

    // The caller gets a bare void pointer and casts it to the interface it asked for. Each base
    // lies at its own address within the object, so the static_cast must come before the
    // conversion to void.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return box()->text();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value)
            box()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.selectableText = true;
        return state;
    }

    // Selection and cursor.
    void selection(int index, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        // There is at most one selection, index 0; another index, or no selection, leaves both
        // offsets 0. A start of 2 and a length of 3 give offsets 2 and 5.
        const auto told = box()->toldSelection();
        if (index != 0 || !told) return;
        *startOffset = told->start;
        *endOffset = told->start + told->length;
    }
    int selectionCount() const override { return box()->toldSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int index) override {
        if (index == 0) box()->deselect();
    }
    void setSelection(int index, int startOffset, int endOffset) override {
        // The box takes a length, not an end: offsets 2 and 5 become start 2, length 3.
        if (index == 0) box()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    // Text.
    QString text(int startOffset, int endOffset) const override {
        // Offsets 5 and 4 would make the length -1, which mid() takes as everything up to the end.
        if (startOffset > endOffset) return QString();
        return box()->text().mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        // Once the cursor's offset is resolved, Qt's own boundary search works on this class's
        // text() and characterCount().
        return QAccessibleTextInterface::textBeforeOffset(AtCursor(offset), boundary, startOffset,
                                                          endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        return QAccessibleTextInterface::textAfterOffset(AtCursor(offset), boundary, startOffset,
                                                         endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        return QAccessibleTextInterface::textAtOffset(AtCursor(offset), boundary, startOffset,
                                                      endOffset);
    }
    int characterCount() const override { return int(box()->text().size()); }
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    // Geometry.
    QRect characterRect(int offset) const override {
        const QRect local = box()->characterRect(offset);
        // The box answers in its own coordinates, while tools expect those of the screen. A null
        // rectangle goes back unmoved, so it picks up no position.
        return local.isNull() ? local : QRect(box()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        // The start comes last, so the cursor stays there.
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
    }

    // Editing.
    void deleteText(int startOffset, int endOffset) override {
        box()->setText(box()->text().remove(startOffset, endOffset - startOffset));
    }
    void insertText(int offset, const QString& text) override {
        box()->setText(box()->text().insert(offset, text));
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        // Like the two edits above, this hands the whole new text to setText. Replacing 0 to 2 of
        // "85.5" with "90" gives "90.5".
        box()->setText(box()->text().replace(startOffset, endOffset - startOffset, text));
    }

  private:
    TextBox* box() const { return static_cast<TextBox*>(object()); }
    // Offset -2 stands for the cursor's.
    int AtCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

}  // namespace

// Qt offers the object's own class name first, then those of its base classes, so a subclass is
// served too and the casts to the wrapped type hold. Null lets Qt go on to the next name.
QAccessibleInterface* AccessibilityFor(const QString& className, QObject* object) {
    if (className == QLatin1String(MainWindow::staticMetaObject.className()) &&
        object->isWidgetType())
        return new WindowAccessibility(static_cast<QWidget*>(object));
    if (className == QLatin1String(TextBox::staticMetaObject.className()))
        return new TextBoxAccessibility(static_cast<TextBox*>(object));
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new AnnouncementAccessibility(static_cast<Announcer*>(object));
    return nullptr;
}

}  // namespace kestavo
