#pragma once
// Shaking a window sideways, as a sign that what was entered was refused.

class QPropertyAnimation;
class QWidget;

namespace bw::window {

// Moves the window left and right twice by 1.25 % of its width over 0.25 seconds and back to where it
// started. Returns the running animation (owned by the window), nullptr for no window.
QPropertyAnimation* shakeWindow(QWidget* window);

} // namespace bw::window
