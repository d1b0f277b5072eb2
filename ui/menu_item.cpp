/*
 * Applies the editing rules to a single setting item: choices step and wrap, numbers move one step
 * or jump to a slider position, and texts change at a cursor. Each edit returns Changed only when
 * the setting really changed, and Nothing otherwise. The text functions share a TextCursor that
 * belongs to one item at a time. Each of them first calls text_cursor_for, which moves a cursor
 * arriving from another item to the end of this text and clamps its position to the current
 * length.
 */
#include "ui/menu_item.h"

#include <algorithm>
#include <cmath>

#include "config/settings.h"

namespace {

// Clicks up to this far outside the slider still count, and set_number clamps them to the nearer
// end.
constexpr double kSliderReach = 15;  // pixels beyond either end of a slider

}  // namespace

bool item_hit_contains(const ItemHit& hit, int x, int y) {
  return hit.drawn && x > hit.left && x < hit.right && y > hit.top && y < hit.bottom;
}

EditResult edit_choice(SettingItem& s, int direction) {
  const int count = static_cast<int>(s.choices.size());
  if (count <= 0) return EditResult::Nothing;
  // A stale chosen is clamped before stepping, and the result then wraps: with 3 choices, left
  // from 0 gives 2 and right from 2 gives 0. With a single choice the step wraps onto itself and
  // reports Nothing.
  int chosen = std::clamp(s.chosen, 0, count - 1) + (direction < 0 ? -1 : 1);
  if (chosen < 0) chosen = count - 1;
  if (chosen >= count) chosen = 0;
  if (chosen == s.chosen) return EditResult::Nothing;
  s.chosen = chosen;
  return EditResult::Changed;
}

EditResult edit_number_step(SettingItem& s, int direction) {
  const double before = s.number;
  set_number(s, s.number + (direction < 0 ? -s.step : s.step));
  // Changed only when set_number left a different value, so a step against a limit reports
  // Nothing.
  return s.number == before ? EditResult::Nothing : EditResult::Changed;
}

EditResult edit_number_at(SettingItem& s, const ItemHit& hit, int x, int y) {
  if (!item_hit_contains(hit, x, y)) return EditResult::Nothing;
  const double start = hit.slider_start, end = hit.slider_end;
  // A slider with no length or a step of 0 has no positions to land on.
  if (!(end > start) || !(s.step > 0)) return EditResult::Nothing;
  if (x < start - kSliderReach || x > end + kSliderReach) return EditResult::Nothing;
  // The slider fraction is scaled to the value range and then snapped to whole steps from the
  // minimum. For a slider from 100 to 300, a range of 0 to 100 and a step of 5, x = 250 gives
  // along 75 and a value of 75.
  const double along = (x - start) / (end - start) * (s.maximum - s.minimum);
  const double before = s.number;
  set_number(s, s.minimum + s.step * std::round(along / s.step));
  return s.number == before ? EditResult::Nothing : EditResult::Changed;
}

// Accepts printable ASCII and the upper Latin-1 range; control codes and codes 127 to 159 are
// refused.
bool printable_character(int code) { return (code >= 32 && code <= 126) || (code >= 160 && code <= 255); }

void text_cursor_for(TextCursor& cursor, const SettingItem& s) {
  if (cursor.item != &s) {
    cursor.item = &s;
    cursor.position = static_cast<int>(s.text.size());
  }
  // Clamped on every call, since the text may have shrunk after the cursor was last placed.
  cursor.position = std::clamp(cursor.position, 0, static_cast<int>(s.text.size()));
}

void text_move_cursor(TextCursor& cursor, const SettingItem& s, int direction) {
  text_cursor_for(cursor, s);
  cursor.position = std::clamp(cursor.position + (direction < 0 ? -1 : 1), 0, static_cast<int>(s.text.size()));
}

EditResult text_backspace(TextCursor& cursor, SettingItem& s) {
  text_cursor_for(cursor, s);
  if (cursor.position <= 0) return EditResult::Nothing;
  s.text.erase(static_cast<size_t>(cursor.position - 1), 1);
  --cursor.position;
  return EditResult::Changed;
}

EditResult text_delete(TextCursor& cursor, SettingItem& s) {
  text_cursor_for(cursor, s);
  if (cursor.position >= static_cast<int>(s.text.size())) return EditResult::Nothing;
  s.text.erase(static_cast<size_t>(cursor.position), 1);
  return EditResult::Changed;
}

EditResult text_type(TextCursor& cursor, SettingItem& s, int code) {
  text_cursor_for(cursor, s);
  if (!printable_character(code)) return EditResult::Nothing;
  // Codes 160 to 255 go through unsigned char so that each fits in a single byte.
  const char c = static_cast<char>(static_cast<unsigned char>(code));
  // A full text takes nothing more.
  if (static_cast<int>(s.text.size()) >= s.max_length) return EditResult::Nothing;
  const size_t at = static_cast<size_t>(cursor.position);
  // Overwrite mode at the end of the text appends, so typing past the end still lengthens it.
  if (cursor.insert || at >= s.text.size()) {
    s.text.insert(at, 1, c);
  } else {
    s.text[at] = c;
  }
  ++cursor.position;
  return EditResult::Changed;
}
