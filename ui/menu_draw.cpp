#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "config/binding_capture.h"
#include "config/settings.h"
#include "render/menu_items.h"
#include "render/text.h"
#include "render/screen2d.h"
#include "render/state_check.h"
#include "ui/menu_host.h"
#include "ui/menu_screens.h"
#include "ui/menus.h"

namespace {

// The menu screen: a 4:3 area 32 rows high; items 30 units wide in the
// middle, from the fifth row down, as many as fit, scrolled to keep the
// selected one in sight.
constexpr double kScreenRows = 32;
constexpr double kScreenWidth = kScreenRows * 4 / 3;
constexpr double kItemWidth = 30;
constexpr double kItemLeft = (kScreenWidth - kItemWidth) / 2;
constexpr double kRowPitch = 1.2;
constexpr double kTitleSize = 1.6;
constexpr double kNoteSize = 0.8;
constexpr double kLabelShare = 0.5;
constexpr int kFootRows = 3;

const Rgba kWhite{1, 1, 1, 1};
const Rgba kPale{0.85f, 0.9f, 1, 1};
const Rgba kShade{0, 0, 0, 0.6f};

ItemHit hit_of(const PixelRect& r, const SliderExtent* slider) {
  ItemHit h;
  h.drawn = true;
  h.left = r.left;
  h.top = r.top;
  h.right = r.right;
  h.bottom = r.bottom;
  if (slider) {
    h.slider_start = slider->start;
    h.slider_end = slider->end;
  }
  return h;
}

// One item with its pen at the row's bottom-left corner.
ItemHit draw_item(int menu, const MenuItem& it, const Pen& pen, const PixelScale& scale, bool selected,
                  int position) {
  const char* label = it.label.c_str();
  switch (it.kind) {
    case ItemKind::Action: return hit_of(action_item(pen, scale, label, kItemWidth, 0.5, selected), nullptr);
    case ItemKind::Entry:
      return hit_of(list_entry_item(pen, scale, label, kItemWidth, 0, selected, position), nullptr);
    case ItemKind::Choice:
      return hit_of(choice_item(pen, scale, label, chosen_text(*it.setting), kItemWidth, kLabelShare, 0, selected),
                    nullptr);
    case ItemKind::Number: {
      SliderExtent slider;
      const SettingItem& s = *it.setting;
      PixelRect r = number_item(pen, scale, label, s.number, s.minimum, s.maximum, kItemWidth, kLabelShare, selected,
                                &slider);
      return hit_of(r, &slider);
    }
    case ItemKind::Text: {
      const SettingItem& s = *it.setting;
      const TextCursor& cursor = menu_ui().cursor;
      const int at = cursor.item == &s ? cursor.position : static_cast<int>(s.text.size());
      return hit_of(text_item(pen, scale, label, s.text.c_str(), at, kItemWidth, kLabelShare, selected), nullptr);
    }
    case ItemKind::Binding: {
      const bool capturing = binding_being_captured() == &it.setting->binding;
      const std::string shown = capturing ? "Press a key or move an axis" : binding_text(*it.setting);
      return hit_of(choice_item(pen, scale, label, shown.c_str(), kItemWidth, kLabelShare, 0, selected), nullptr);
    }
  }
  (void)menu;
  return ItemHit();
}

void centred_line(double y, double size, const Rgba& colour, const char* text) {
  text_centred_at(kScreenWidth / 2, y, size, colour, text, true);
}

// What stands on a menu besides its items: the title, the notes, the
// preset line, the driver and the main menu's notice.
double draw_heading(int menu) {
  double y = -2;
  if (menu == kMainMenu) {
    centred_line(-4, 2.5, kWhite, "Kiwi Ridge");
    return -6;
  }
  const std::string title = menu_title(menu);
  if (!title.empty()) centred_line(y, kTitleSize, kWhite, title.c_str());
  y -= 1.2;
  std::vector<std::string> notes = menu_notes(menu);
  if (menu == kGraphicsMenu) notes.insert(notes.begin(), current_settings_line());
  for (const std::string& note : notes) {
    y -= 1.0;
    centred_line(y, kNoteSize, kPale, note.c_str());
  }
  return y - 0.6;
}

void draw_foot(int menu) {
  if (menu == kGraphicsMenu) {
    centred_line(-kScreenRows + 2.2, kNoteSize, kPale, "Some settings will not take effect until next restart");
    centred_line(-kScreenRows + 1.1, kNoteSize * 0.8, kPale, menu_host().driver_info().c_str());
  }
  if (menu == kMainMenu) {
    const double a = notice_opacity(menu_host().run_seconds());
    if (a > 0) {
      const Rgba c{1, 1, 1, static_cast<float>(a)};
      centred_line(-kScreenRows + 2.2, kNoteSize, c, kNoticeLines[0]);
      centred_line(-kScreenRows + 1.2, kNoteSize, c, kNoticeLines[1]);
    }
  }
}

std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

// A series' standings under its items. Rows whose cells are separated by
// tabs form a table: each column starts where the widest cell of the
// column before it ends, plus a gap, so that the columns line up in the
// proportional font.
void draw_lines_below(int menu, double y) {
  constexpr double kGap = 1.2;
  const std::vector<std::string> lines = menu_lines_below(menu);
  std::vector<std::vector<std::string>> rows;
  std::vector<double> widths;
  for (const std::string& line : lines) {
    rows.push_back(cells_of(line));
    const std::vector<std::string>& cells = rows.back();
    if (cells.size() < 2) continue;
    if (widths.size() < cells.size()) widths.resize(cells.size(), 0);
    for (size_t c = 0; c < cells.size(); ++c) widths[c] = std::max(widths[c], text_width(cells[c].c_str()) * kNoteSize);
  }
  std::vector<double> column_x{0};
  for (double w : widths) column_x.push_back(column_x.back() + w + kGap);
  const double table_width = column_x.size() > 1 ? column_x.back() - kGap : 0;
  // The table stands in the middle of the screen, a long one from its left
  // edge.
  const double left = std::max(0.5, (kScreenWidth - table_width) / 2);
  // A darker panel behind the lines keeps them legible over a busy view.
  const double pitch = kNoteSize * 1.15;
  const double shown = std::min(static_cast<double>(rows.size()), std::floor((y + kScreenRows - 1) / pitch) + 1);
  if (shown > 0) {
    double widest = table_width;
    for (const std::vector<std::string>& cells : rows)
      if (cells.size() < 2) widest = std::max(widest, text_width(cells[0].c_str()) * kNoteSize);
    rect_fill(kShade.r, kShade.g, kShade.b, kShade.a, left - 0.5, y - (shown - 1) * pitch - 0.4, left + widest + 0.5,
              y + kNoteSize + 0.3);
  }
  for (const std::vector<std::string>& cells : rows) {
    if (y < -kScreenRows + 1) break;
    if (cells.size() < 2) {
      text_at(left, y, kNoteSize, kPale, cells[0].c_str(), true);
    } else {
      for (size_t c = 0; c < cells.size(); ++c) text_at(left + column_x[c], y, kNoteSize, kPale, cells[c].c_str(), true);
    }
    y -= pitch;
  }
}

void draw_quit_question() {
  centred_line(-13, 2.5, kWhite, "Kiwi Ridge");
  centred_line(-16, 1.0, kWhite, "Press any key to exit or ESC to keep playing");
}

}  // namespace

void draw_menus(int menu, int selected) {
  DrawingCheck check("draw_menus");
  MenuUiState& ui = menu_ui();
  if (menu == kChatLineMenu) return;  // the chat line is drawn with the messages
  Pen pen;
  PixelScale scale;
  menu_screen_begin(kScreenRows, 0, 0, &pen, &scale);
  // Counter-clockwise, as culling wants it.
  rect_fill(kShade.r, kShade.g, kShade.b, kShade.a, 0, -kScreenRows, kScreenWidth, 0);
  if (menu == kQuitMenu) {
    draw_quit_question();
    screen_end();
    ui.hits_menu = menu;
    ui.hits.clear();
    return;
  }
  const double top = draw_heading(menu);
  const std::vector<MenuItem> items = menu_items(menu);
  const int count = static_cast<int>(items.size());
  const int rows = std::max(1, static_cast<int>((top + kScreenRows - kFootRows) / kRowPitch));
  // The first row shown keeps the selection in sight.
  int& first = ui.first_row;
  if (ui.hits_menu != menu) first = 0;
  first = std::clamp(first, std::max(0, selected - rows + 1), std::max(0, std::min(selected, count - rows)));
  first = std::clamp(first, 0, std::max(0, count - rows));
  ui.hits_menu = menu;
  ui.hits.assign(items.size(), ItemHit());
  for (int i = first; i < count && i < first + rows; ++i) {
    const double y = top - (i - first + 1) * kRowPitch;
    pen_translate(&pen, kItemLeft, y);
    ui.hits[i] = draw_item(menu, items[i], pen, scale, i == selected, i);
    const std::string note = item_note(menu, items[i]);
    if (!note.empty()) text_at(kItemWidth + 0.4, 0.2, kNoteSize, kPale, note.c_str(), true);
    pen_translate(&pen, -kItemLeft, -y);
  }
  draw_lines_below(menu, top - (std::min(count - first, rows) + 1) * kRowPitch - 0.6);
  if (first > 0) text_centred_at(kScreenWidth / 2, top - 0.1, kNoteSize, kPale, "^", true);
  if (first + rows < count) text_centred_at(kScreenWidth / 2, top - (rows + 1) * kRowPitch + 0.3, kNoteSize, kPale, "v", true);
  draw_foot(menu);
  screen_end();
}
