#pragma once
// Window helpers for main windows whose content (the central widget) is swapped, as in panes.

class QMainWindow;
class QWidget;

namespace bw::window {

// The height of the window's top toolbar area, 0 when the window shows no toolbar.
float toolbarHeight(const QMainWindow* window);

// Makes newView the content, resizing the window to the new view's size (plus the window's other
// parts) while its horizontal centre and its top edge stay where they are. The previous content
// stays a hidden child of the window (freed with it), so it can be made the content again.
// animate: the resize is animated.
void changeContentViewToView(QMainWindow* window, QWidget* newView, bool display, bool animate);

} // namespace bw::window
