#pragma once
// The widget style the program draws with: the desktop's, with one mend for Fusion (the style Qt
// falls back to). Fusion frames check boxes and radio buttons in a darkened window colour, which in a
// dark palette all but vanishes on the dark field; the mend draws that frame in a colour between the
// field and the text, so that an unchecked box still shows. Other styles are left as they are.

namespace platform {

// Wraps the application's style when it is Fusion; call once after the application exists and
// before windows are shown (the palette may be set before or after, and may change later).
void installApplicationStyle();

} // namespace platform
