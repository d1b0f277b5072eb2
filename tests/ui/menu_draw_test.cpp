// The menus drawn over the title as the game draws them, read back: every
// item lands where its remembered rectangle says (so the pointer finds
// it), the selected one stands out, long menus scroll to the selection,
// and the lines beside the items are drawn. KR_TEST_FRAMES=folder keeps
// the frames to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "config/bike_setup.h"
#include "config/binding_capture.h"
#include "config/config_file.h"
#include "config/settings.h"
#include "platform/event_queue.h"
#include "render/gl_api.h"
#include "render/projection.h"
#include "render/text.h"
#include "render/views.h"
#include "tests/support/gl/gl_window.h"
#include "tests/support/gl/overlay_pictures.h"
#include "tests/support/test_env.h"
#include "ui/menu_host.h"
#include "ui/menu_screens.h"
#include "ui/menus.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
double g_seconds = 0;

struct MenuDraw : ::testing::Test {
  DataSandbox box;
  void SetUp() override {
    setenv("KR_HOME", KR_GAME_DIR, 1);
    box.rescan();
    settings_defaults();
    setup_defaults();
    apply_default_stability();
    bind_menu_keys();
    menu_ui() = MenuUiState();
    menu_track_list() = {{"gullyrun", "Gully Run"}, {"rabbithill", "Rabbit Hill"}};
    MenuHost host = null_menu_host();
    host.run_seconds = [] { return g_seconds; };
    host.driver_info = [] { return std::string("Driver info: test"); };
    set_menu_host(host);
    g_seconds = 0;
  }
  void TearDown() override { set_menu_host(null_menu_host()); }

  // The title with the menu over it, as the loop draws a frame.
  RgbFrame draw(GlTestWindow& window, int menu, int item, const char* name) {
    scene_projection(window.width(), window.height(), 110);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    title_screen_draw("");
    draw_menus(menu, item);
    RgbFrame frame = window.read();
    save_frame_for_eyes(frame, name);
    return frame;
  }
};

double brightness(const RgbFrame& f, const ItemHit& h) {
  const MeanColour m = f.mean(h.left + 2, h.top + 2, h.right - 2, h.bottom - 2);
  return (m.red + m.green + m.blue) / 3;
}

// The mean difference of two frames over an item, per channel.
double difference(const RgbFrame& a, const RgbFrame& b, const ItemHit& h) {
  double sum = 0;
  int n = 0;
  for (int y = h.top + 2; y < h.bottom - 2; ++y)
    for (int x = h.left + 2; x < h.right - 2; ++x, ++n)
      for (int k = 0; k < 3; ++k) sum += std::abs(a.at(x, y)[k] - b.at(x, y)[k]);
  return n > 0 ? sum / (3.0 * n) : 0;
}

TEST_F(MenuDraw, ItemsLieWhereThePointerLooksForThem) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  struct Case {
    int menu, selected;
    const char* name;
  } cases[] = {{kMainMenu, 0, "main_menu"},
               {kNewRaceMenu, 6, "new_race"},
               {kBikeSetupMenu, 3, "bike_setup"},
               {kGraphicsMenu, 2, "graphics_sound"},
               {kSuspensionMenu, 2, "suspension"},
               {kControlsMenu, 1, "controls"}};
  for (const Case& c : cases) {
    const RgbFrame frame = draw(window, c.menu, c.selected, c.name);
    const MenuUiState& ui = menu_ui();
    ASSERT_EQ(ui.hits_menu, c.menu);
    ASSERT_EQ(ui.hits.size(), menu_items(c.menu).size());
    int drawn = 0;
    const ItemHit* previous = nullptr;
    for (size_t i = 0; i < ui.hits.size(); ++i) {
      const ItemHit& h = ui.hits[i];
      if (!h.drawn) continue;
      ++drawn;
      EXPECT_GE(h.left, 0) << c.name << " " << i;
      EXPECT_LE(h.right, kWidth) << c.name << " " << i;
      EXPECT_GE(h.top, 0) << c.name << " " << i;
      EXPECT_LE(h.bottom, kHeight) << c.name << " " << i;
      if (previous) {
        EXPECT_GE(h.top, previous->bottom) << c.name << ": items do not overlap";
      }
      previous = &h;
      // The pointer in the middle of an item selects it.
      int item = -1;
      menu_select_under_pointer(c.menu, (h.left + h.right) / 2, (h.top + h.bottom) / 2, &item);
      EXPECT_EQ(item, static_cast<int>(i)) << c.name;
      // Something is drawn there: the items' boxes are lighter than the
      // shaded title around them.
      if (static_cast<int>(i) != c.selected) {
        EXPECT_GT(brightness(frame, h), 10) << c.name << " " << i;
      }
    }
    EXPECT_GE(drawn, std::min<int>(static_cast<int>(ui.hits.size()), 15)) << c.name;
    ASSERT_TRUE(ui.hits[c.selected].drawn) << c.name;
    // The selected item stands out from itself unselected (a number's
    // slider turns dark on a light box, the rest light).
    const ItemHit selected = ui.hits[c.selected];
    const RgbFrame unselected = draw(window, c.menu, c.selected == 0 ? 1 : 0, "unselected");
    EXPECT_GT(difference(frame, unselected, selected), 40) << c.name;
  }
}

TEST_F(MenuDraw, ALongMenuScrollsToTheSelectionAndTheSliderAnswersTheDrawnEnds) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  const int last = static_cast<int>(menu_items(kNewRaceMenu).size()) - 1;
  draw(window, kNewRaceMenu, last, "new_race_scrolled");
  EXPECT_TRUE(menu_ui().hits[last].drawn) << "Gate 40 is in sight";
  EXPECT_FALSE(menu_ui().hits[0].drawn) << "Back to Main Menu has scrolled away";
  draw(window, kNewRaceMenu, 0, "new_race_top");
  EXPECT_TRUE(menu_ui().hits[0].drawn);
  EXPECT_FALSE(menu_ui().hits[last].drawn);
  // Laps (item 6): a click at the drawn slider's right end sets 50.
  draw(window, kNewRaceMenu, 6, "new_race_laps");
  const ItemHit laps = menu_ui().hits[6];
  ASSERT_GT(laps.slider_end, laps.slider_start);
  int menu = kNewRaceMenu, item = 6;
  menu_handle_key(&menu, &item, kPointerLeftButton, static_cast<int>(laps.slider_end) - 1, (laps.top + laps.bottom) / 2);
  EXPECT_EQ(find_setting("laps")->number, 50);
}

TEST_F(MenuDraw, TheLinesBesideTheItems) {
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  std::vector<DrawnText> texts;
  auto drawn = [&](const std::string& text) {
    for (const DrawnText& t : texts)
      if (t.text == text) return true;
    return false;
  };
  text_record_into(&texts);
  g_seconds = 2;
  draw(window, kMainMenu, 0, "main_menu_notice");
  EXPECT_TRUE(drawn(kNoticeLines[0]));
  EXPECT_TRUE(drawn(kNoticeLines[1]));
  texts.clear();
  g_seconds = 10.5;
  draw(window, kMainMenu, 0, "main_menu_later");
  EXPECT_FALSE(drawn(kNoticeLines[0])) << "the notice is gone after ten seconds";
  texts.clear();
  draw(window, kGraphicsMenu, 0, "graphics_lines");
  EXPECT_TRUE(drawn("Current Settings: Compatibility"));
  EXPECT_TRUE(drawn("Some settings will not take effect until next restart"));
  EXPECT_TRUE(drawn("Driver info: test"));
  texts.clear();
  draw(window, kAdvancedGraphicsMenu, 0, "advanced_graphics");
  EXPECT_TRUE(drawn("Not Available"));
  texts.clear();
  draw(window, kQuitMenu, 0, "quit");
  EXPECT_TRUE(drawn("Kiwi Ridge"));
  EXPECT_TRUE(drawn("Press any key to exit or ESC to keep playing"));
  text_record_into(nullptr);
}

// A series' standings under its event menu: the cells of each row start
// at their column's place whatever their widths in the proportional font,
// every column clear of the widest cell of the one before, and the table
// inside the screen.
TEST_F(MenuDraw, TheStandingsColumnsLineUp) {
  MenuHost host = menu_host();
  host.series_names = [] { return std::vector<std::string>{"Kiwi Ridge Championship"}; };
  host.series_lines = [](int) {
    return std::vector<std::string>{"Next Event: Round 3 Moto 1 (Rabbit Hill)",
                                    "No.\tTotal\tRd 1\tRd 2\tRd 3\tRd 4",
                                    "111\t50\t25 (1-1)\t24 (1-2)\t- (2-)\t",
                                    "7\t44\t22 (2-2)\t23 (2-1)\t- (1-)\t",
                                    "9999\t0\t1 (20-19)\t1 (19-20)\t- (13-)\t",
                                    "WWW\t1000\t0 (21-21)\t\t\t"};
  };
  set_menu_host(host);
  int menu = kSeriesListMenu, item = 0;
  open_menu(&menu, &item, kSeriesListMenu);
  item = 2;  // the series
  menu_handle_key(&menu, &item, menu_keys().enter, 0, 0);
  ASSERT_EQ(menu, kSeriesEventMenu);
  GlTestWindow window(kWidth, kHeight);
  ASSERT_TRUE(window.ok()) << window.why();
  const OverlayPictures pictures;
  std::vector<DrawnText> texts;
  text_record_into(&texts);
  draw(window, kSeriesEventMenu, 1, "series_standings");
  text_record_into(nullptr);
  const std::vector<std::string> columns[] = {{"No.", "111", "7", "9999", "WWW"},
                                              {"Total", "50", "44", "0", "1000"},
                                              {"Rd 1", "25 (1-1)", "22 (2-2)", "1 (20-19)", "0 (21-21)"},
                                              {"Rd 2", "24 (1-2)", "23 (2-1)", "1 (19-20)"},
                                              {"Rd 3", "- (2-)", "- (1-)", "- (13-)"}};
  double previous_right = -1;
  for (const std::vector<std::string>& column : columns) {
    std::vector<double> xs;
    double right = 0;
    for (const std::string& cell : column)
      for (const DrawnText& d : texts)
        if (d.text == cell && !(d.flags & kTextShadowRole)) {
          xs.push_back(d.x);
          break;
        }
    ASSERT_EQ(xs.size(), column.size()) << column[0] << ": every cell drawn";
    for (double x : xs) EXPECT_NEAR(x, xs[0], 0.5) << column[0] << ": the column lines up";
    EXPECT_GT(xs[0], previous_right) << column[0] << " stands clear of the column before it";
    EXPECT_GE(xs[0], 0);
    EXPECT_LT(xs[0], kWidth);
    // The widest cell of this column, in pixels, from the ink it left.
    for (const std::string& cell : column) right = std::max(right, xs[0] + text_width(cell.c_str()) * 0.8 * kHeight / 32);
    previous_right = right;
  }
  EXPECT_LT(previous_right, kWidth) << "the table fits the screen";
}

}  // namespace

namespace {

// The looks the data set ships are offered in Bike Setup's lists, each
// naming its texture; a new bike offers its own graphics, back at
// "default".
TEST_F(MenuDraw, TheAppearanceListsHoldTheShippedLooks) {
  build_appearance_lists();
  struct Case {
    const char* key;
    const char* prefix;
  } cases[] = {{"rider_texture", "rider_body-"}, {"head_texture", "rider_head-"}, {"wheel_texture", "wheels-"}};
  for (const Case& c : cases) {
    const SettingItem& s = *find_setup_item(c.key);
    ASSERT_GE(s.choices.size(), 3u) << c.key << ": default and at least two looks";
    EXPECT_EQ(s.choices[0], "default");
    EXPECT_EQ(s.choices[1], "alt1") << c.key;
  }
  int menu = kBikeSetupMenu, item = 0;
  const std::vector<MenuItem> items = menu_items(menu);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].label == "Riding Gear") item = static_cast<int>(i);
  menu_handle_key(&menu, &item, menu_keys().right, 0, 0);
  EXPECT_EQ(setup_values().rider_texture, "@rider_body-alt1.png");

  SettingItem& bike = *find_setup_item("bike");
  SettingItem& graphics = *find_setup_item("bike_texture");
  size_t with_looks = 0;
  for (size_t b = 0; b < bike.choices.size(); ++b) {
    bike.chosen = static_cast<int>(b);
    rebuild_bike_graphics_list();
    if (graphics.choices.size() > 1) ++with_looks;
    EXPECT_STREQ(chosen_text(graphics), "default") << bike.choices[b];
  }
  EXPECT_GT(with_looks, 0u) << "some model ships graphics of its own";
}

}  // namespace
