// Which keys are down, so that a key held down is one press however long it
// is held.
//
// X auto-repeat sends a held key again and again. By default each repeat is
// a KeyRelease and a KeyPress with the same timestamp, sent together; with
// XKB's detectable auto-repeat (XkbSetDetectableAutoRepeat) the server sends
// the presses only and one release when the key really goes up. Either way a
// press of a key that is already down is a repeat, and a release paired with
// a press of the same key at the same time is the first half of one. Pure
// bookkeeping, no Xlib: the caller says what it saw.
#pragma once

#include <bitset>

namespace sys::x11 {

class HeldKeys {
 public:
  // A KeyPress of `keycode`: true if the key was up (a real press), false
  // for a repeat.
  bool Press(unsigned keycode) {
    if (keycode >= kKeycodes) return true;
    if (down_.test(keycode)) return false;
    down_.set(keycode);
    return true;
  }

  bool Down(unsigned keycode) const { return keycode < kKeycodes && down_.test(keycode); }

  // A KeyRelease of `keycode`. `pairedWithPress`: the next queued event is a
  // KeyPress of the same key with the same timestamp, the pair plain
  // auto-repeat sends. True if the key really went up; false for the
  // repeat's release (the key stays down, so its press is a repeat too).
  bool Release(unsigned keycode, bool pairedWithPress) {
    if (keycode >= kKeycodes) return true;
    if (pairedWithPress && down_.test(keycode)) return false;
    down_.reset(keycode);
    return true;
  }

  // The focus went to another client, which gets the releases from now on:
  // a key up there must not be held here, or its next press would be taken
  // for a repeat.
  void Clear() { down_.reset(); }

 private:
  // X keycodes are 8 to 255.
  static constexpr unsigned kKeycodes = 256;
  std::bitset<kKeycodes> down_;
};

}  // namespace sys::x11
