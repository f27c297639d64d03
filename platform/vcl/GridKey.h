#pragma once

// A key pressed in a grid or in its cell editor, as the grid's rules see it:
// which key, and the modifiers held. The back end translates its toolkit's
// key event into this; the rules never see the toolkit's.
enum class GridKeyCode {
  kUp,
  kDown,
  kTab,      // Tab; Shift+Tab comes as kTab with shift, or as kBacktab
  kBacktab,  // a toolkit's own key for Shift+Tab
  kPageUp,
  kPageDown,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kF2,
  kEnter,  // Return and the keypad's Enter
  kEscape,
  kBackspace,
  kOther,  // any other key; `types_text` says whether it types a character
};

struct GridKey {
  GridKeyCode code = GridKeyCode::kOther;
  bool ctrl = false;
  bool shift = false;
  bool alt = false;  // Alt, AltGr or the Windows/meta key
  // The key types a character (as a line edit decides it: printable, not a
  // Ctrl chord); only then does it open the editor and go on into it.
  bool types_text = false;

  // Tab that moves backwards: Backtab, or Tab with Shift.
  bool Backwards() const {
    return code == GridKeyCode::kBacktab || (code == GridKeyCode::kTab && shift);
  }
  bool NoModifiers() const { return !ctrl && !shift && !alt; }
};

// What the grid did with a key.
enum class GridKeyOutcome {
  kHandled,     // a rule of the grid took it
  kIgnored,     // not the grid's: the back end passes it on as its toolkit would
  kIntoEditor,  // the editor has just been opened: deliver this same key to it
};

// Whether the open cell editor leaves a key to the grid (moves between
// records, Enter, Esc, F2, Insert, Ctrl+Home/End, Ctrl+Del) rather than
// using it on its text.
bool KeyBelongsToGrid(const GridKey& key);
