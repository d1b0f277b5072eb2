/*
 * Draws the race order as a strip of cells scrolling across the top of the 40-row text screen,
 * with the leader's lap in a box at the right. standings_ticker_draw picks the final standings
 * once the results are final, else the live ones. It asks ticker_cells where each cell starts and
 * which entry it shows, then draws each cell in its own translated frame, either as a black blank
 * or through entry_cell. The lap box comes last, from the leader's gate count. ticker_gap and
 * ticker_lap_kind are pure helpers that keep the formatting decisions apart from the GL calls.
 */
#include "render/standings_ticker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "race/laps.h"
#include "render/gl_api.h"
#include "render/screen2d.h"
#include "render/state_check.h"
#include "session/session.h"

namespace {

constexpr int kTickerRows = 40;
constexpr double kTextSize = 0.8, kBaseline = 0.18;
const Rgba kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1};

void entry_cell(const Session& s, const std::vector<StandingsEntry>& order, int entry) {
  const SessionSlot& rider = s.slots[order[entry].slot];
  rect_fill(0, 0, 0, 1, 0, -1, kTickerCellWidth, 2);
  char text[64];
  std::snprintf(text, sizeof text, "%d", entry + 1);
  text_centred_at(1.5, kBaseline, kTextSize, kWhite, text, false);
  rect_fill(1, 1, 1, 1, 3, 0, 6, 1);
  std::snprintf(text, sizeof text, "%3s", rider.number.c_str());
  text_centred_at(4.5, kBaseline, kTextSize, kBlack, text, false);
  rect_fill(1, 1, 1, 1, 6.5, 0, kTickerCellWidth, 1);
  text_at(6.6, kBaseline, kTextSize, kBlack, rider.name.c_str(), false);
  double gap = 0;
  // The leader (entry 0) never shows a gap, and a false ticker_gap leaves the lower row black.
  if (entry > 0 && ticker_gap(s.slots[order[0].slot].timing, rider.timing, &gap)) {
    std::snprintf(text, sizeof text, "%7.3f", gap);
    text_at(6.6, kBaseline - 1, kTextSize, kWhite, text, false);
  }
}

// The box is 5 units wide against the right edge and spans y -1.25..-0.25. Once finished it is a
// white box with four black squares, alternately in the upper half (k even) and the lower half (k
// odd), so white and black alternate in both rows.
void lap_box(double width, int lap, int total_laps) {
  const double x = width - 5, y = -1.25;
  const TickerLap kind = ticker_lap_kind(lap, total_laps);
  if (kind == TickerLap::Finished) {
    rect_fill(1, 1, 1, 1, x, y, x + 5, y + 1);
    for (int k = 0; k < 4; ++k) {
      const double y0 = k % 2 ? y : y + 0.5;
      rect_fill(0, 0, 0, 1, x + k * 1.25, y0, x + (k + 1) * 1.25, y0 + 0.5);
    }
    return;
  }
  if (kind == TickerLap::Last) {
    rect_fill(1, 1, 1, 1, x, y, x + 5, y + 1);
  } else {
    rect_fill(0, 1, 0, 1, x, y, x + 5, y + 1);
  }
  char text[32];
  // lap counts completed laps, so the one being run is lap + 1.
  std::snprintf(text, sizeof text, "Lap %d", lap + 1);
  text_centred_at(x + 2.5, y + kBaseline, kTextSize, kBlack, text, false);
}

}  // namespace

// Worked example: clock 5 s with 3 entries gives half 2.5 and k 2. The origin is -0.5 * 21.5 =
// -10.75, the ring is 4 (3 riders plus the blank) and the first entry is 2. Cells follow at x
// -10.75 (entry 2), 10.75 (blank), 32.25 (entry 0) and so on, moving one cell width every 2 s.
std::vector<TickerCell> ticker_cells(double clock, int entries, double width) {
  std::vector<TickerCell> cells;
  // With zero entries the ring is 1 and every cell is blank.
  if (!std::isfinite(clock) || !std::isfinite(width) || entries < 0) return cells;
  const double half = clock / 2, k = std::floor(half);
  const double origin = -(half - k) * kTickerCellWidth;
  const long ring = static_cast<long>(entries) + 1;
  long entry = static_cast<long>(std::fmod(k, static_cast<double>(ring)));
  // A negative clock gives a negative fmod, for example -1 for clock -1, which wraps to 3 with 4
  // in the ring.
  if (entry < 0) entry += ring;
  for (double x = origin; x <= width; x += kTickerCellWidth) {
    cells.push_back({x, entry == entries ? -1 : static_cast<int>(entry)});
    entry = (entry + 1) % ring;
  }
  return cells;
}

bool ticker_gap(const BikeTiming& leader, const BikeTiming& rider, double* seconds) {
  const int g = std::min(leader.gates_passed, rider.gates_passed) - 1;
  if (g < 0) return false;
  const int a = gate_step(leader, g), b = gate_step(rider, g);
  if (a == kNoStep || b == kNoStep || b <= a) return false;
  *seconds = (b - a) * kStep;
  return true;
}

TickerLap ticker_lap_kind(int lap, int total_laps) {
  if (lap >= total_laps) return TickerLap::Finished;
  return lap == total_laps - 1 ? TickerLap::Last : TickerLap::Running;
}

void standings_ticker_draw(const Session& s, const TimingGates& gates, double clock) {
  DrawingCheck check("standings_ticker_draw");
  const RaceRecord& race = s.race;
  const std::vector<StandingsEntry>& order = race.results_final ? race.final_standings : race.standings;
  const int entries = static_cast<int>(order.size());
  text_screen_begin(kTickerRows);
  const double width = text_screen_width(kTickerRows);
  for (const TickerCell& cell : ticker_cells(clock, entries, width)) {
    glPushMatrix();
    // Shifting down a quarter row puts a cell's lower row at -1.25..-0.25, which is the lap box's
    // band.
    glTranslated(cell.x, -0.25, 0);
    if (cell.entry < 0) {
      rect_fill(0, 0, 0, 1, 0, -1, kTickerCellWidth, 2);
    } else {
      entry_cell(s, order, cell.entry);
    }
    glPopMatrix();
  }
  // With no riders there is no leader to read, so the box shows lap 0.
  const int lap = entries ? laps_completed(gates, s.slots[order[0].slot].timing.gates_passed) : 0;
  lap_box(width, lap, race.total_laps);
  screen_end();
}
