#include "qt/accessibility.h"

#include "qt/announcer.h"
#include "qt/class_list_window.h"
#include "qt/main_window.h"
#include "qt/text_box.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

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

// The segments of a box's text that screen readers ask for: characters,
// words (and the runs between them), sentences, and the one line. Qt's own
// QAccessibleTextInterface finds them by walking QTextBoundaryFinder to the
// next boundary until it passes the text's end, which it never does from the
// end itself: asked at the end (or at -1, which stands for it) it loops
// forever. These stop there. Where there is no segment (an offset out of
// range, nothing before the first or after the last), the text is empty and
// both offsets are -1, as Qt tells it.
struct Segment {
    QString text;
    int start = -1;
    int end = -1;
};

bool AtItemBoundary(const QTextBoundaryFinder& finder) {
    return finder.boundaryReasons() &
           (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
}

Segment Span(const QString& text, int start, int end) {
    return {text.mid(start, end - start), start, end};
}

// The segment an offset in [0, size) lies in: from the item boundary at or
// before it to the next one after it.
Segment ItemAt(const QString& text, QTextBoundaryFinder::BoundaryType type, int offset) {
    const int size = int(text.size());
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(offset);
    int start = offset;
    while (start > 0 && !AtItemBoundary(finder)) start = int(finder.toPreviousBoundary());
    finder.setPosition(offset);
    int end = offset;
    do {
        end = int(finder.toNextBoundary());
    } while (end > 0 && end < size && !AtItemBoundary(finder));
    return Span(text, start, end > 0 ? end : size);
}

std::optional<QTextBoundaryFinder::BoundaryType> FinderType(
    QAccessible::TextBoundaryType boundary) {
    switch (boundary) {
        case QAccessible::CharBoundary:
            return QTextBoundaryFinder::Grapheme;
        case QAccessible::WordBoundary:
            return QTextBoundaryFinder::Word;
        case QAccessible::SentenceBoundary:
            return QTextBoundaryFinder::Sentence;
        default:
            return std::nullopt;  // a box's text is one line, one paragraph
    }
}

// The segment at an offset in [0, size]; at the end, where no character is,
// the empty one there, but for the line, which is the whole text.
Segment SegmentAt(const QString& text, QAccessible::TextBoundaryType boundary, int offset) {
    const int size = int(text.size());
    if (offset == -1) offset = size;
    if (offset < 0 || offset > size) return {};
    const auto type = FinderType(boundary);
    if (!type) return Span(text, 0, size);
    if (offset == size) return Span(text, size, size);
    return ItemAt(text, *type, offset);
}

// The segments just before and just after the one at an offset.
Segment SegmentBefore(const QString& text, QAccessible::TextBoundaryType boundary, int offset) {
    const Segment at = SegmentAt(text, boundary, offset);
    if (at.start <= 0) return {};
    return SegmentAt(text, boundary, at.start - 1);
}

Segment SegmentAfter(const QString& text, QAccessible::TextBoundaryType boundary, int offset) {
    const Segment at = SegmentAt(text, boundary, offset);
    if (at.end < 0 || at.end >= text.size() || at.start == at.end) return {};
    return SegmentAt(text, boundary, at.end);
}

QString Told(const Segment& segment, int* startOffset, int* endOffset) {
    *startOffset = segment.start;
    *endOffset = segment.end;
    return segment.text;
}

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
            box()->takeText(text);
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
        if (startOffset > endOffset) return QString();
        return box()->text().mid(startOffset, endOffset - startOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                             int* endOffset) const override {
        return Told(SegmentBefore(box()->text(), boundary, AtCursor(offset)), startOffset,
                    endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                            int* endOffset) const override {
        return Told(SegmentAfter(box()->text(), boundary, AtCursor(offset)), startOffset,
                    endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* startOffset,
                         int* endOffset) const override {
        return Told(SegmentAt(box()->text(), boundary, AtCursor(offset)), startOffset, endOffset);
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
    // Offsets out of the text are taken at its ends: QString would pad the
    // text with spaces up to an offset past its end.
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        const QString all = box()->text();
        const int start = std::clamp(startOffset, 0, int(all.size()));
        const int end = std::clamp(endOffset, start, int(all.size()));
        box()->takeText(QString(all).replace(start, end - start, text));
    }

  private:
    TextBox* box() const { return static_cast<TextBox*>(object()); }
    // Offset -2 stands for the cursor's.
    int AtCursor(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

}  // namespace

QAccessibleInterface* AccessibilityFor(const QString& className, QObject* object) {
    const bool window = className == QLatin1String(MainWindow::staticMetaObject.className()) ||
                        className == QLatin1String(ClassListWindow::staticMetaObject.className());
    if (window && object->isWidgetType())
        return new WindowAccessibility(static_cast<QWidget*>(object));
    if (className == QLatin1String(TextBox::staticMetaObject.className()))
        return new TextBoxAccessibility(static_cast<TextBox*>(object));
    if (className == QLatin1String(Announcer::staticMetaObject.className()))
        return new AnnouncementAccessibility(static_cast<Announcer*>(object));
    return nullptr;
}

}  // namespace kestavo
