#pragma once
// Applies a window's language section to the window: the section named after the
// window's objectName ("DialogMain", ...), lines "component.property = text".
// "Self" (case-sensitive) is the window; other components are found among its
// descendants by objectName without regard to case. Property names map to Qt:
// Caption -> a window's title, a tab page's tab text, a group box's or menu's
// title, a button's, label's or action's text; Hint -> tool tip and status tip;
// any other name -> the object's writable string property of that name (Text,
// Title, Filter, DefaultExt, ...). Properties that do not exist are left alone.

class QWidget;

namespace quorbis {

void TranslateForm(QWidget &form);

} // namespace quorbis
