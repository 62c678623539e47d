#pragma once

class QString;
class QWidget;

namespace kestavo {

// A modal message box with a title, a one-line plain text, one OK button and
// no icon; returns once it is closed, with `parent` active again.
void ShowInformation(QWidget* parent, const QString& title, const QString& text);

}  // namespace kestavo
