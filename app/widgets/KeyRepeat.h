#pragma once
// Held keys on an X server. Unless asked otherwise, the server repeats a
// held key as pairs of a release and a press, and Qt tells such a release
// from the key's own only by finding its press already waiting in the
// queue; on a busy machine the press is often not there yet, so the
// release reads as the key coming up and a held arrow key ends gesture
// after gesture (a processing run each). Asked for XKB's detectable
// auto-repeat, the server repeats a held key with presses alone and sends
// one release when the key comes up, which is the gesture the controls
// count.

namespace glimora {

// Asks the X server of the application's display; true when it agreed,
// false on other platforms or without XKB (keys then repeat as before).
bool askForDetectableKeyRepeat();

}  // namespace glimora
