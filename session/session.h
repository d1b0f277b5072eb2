// The race session: the slot table, the bikes of the occupied slots, the
// race clock and the session's random generator, the physics world, the
// cameras and the engine voices. A session's race lives from one set-up to
// the next; the record itself (world, cameras, voices) from start-up to
// shutdown. The track it races on is the track loader's.
//
// The game and the tools run one session, the process's own. Further
// sessions (a second race on another thread) are SessionContext records,
// each bound to the thread that runs it by a SessionScope: every function
// below, and the track, demo and listener records of the libraries below
// this one, then answer for that thread's session.
#pragma once
#include <array>
#include <random>
#include <string>
#include <vector>

#include "bike/bike.h"
#include "bike/crash.h"
#include "bike/mechanic.h"
#include "bike/roost.h"
#include "bike/physics_world.h"
#include "bike/rider_input.h"
#include "demo/demo.h"
#include "camera/cameras.h"
#include "session/frame_step.h"
#include "session/session_series.h"
#include "session/slot_table.h"
#include "session/start_gates.h"
#include "platform/units.h"
#include "race/race_record.h"
#include "robot/lines.h"
#include "robot/personalities.h"
#include "robot/robot_state.h"
#include "sound/engine_sound.h"
#include "track/track.h"

// What a slot of the table asks for.
enum SlotKind {
  EmptySlot = 0,
  HumanSlot = 1,
  RobotSlot = 2,
  TwoStrokeRobotSlot = 3,
  FourStrokeRobotSlot = 4,
  RemoteSlot = 5,
  RosterRobotSlot = 1000,  // + race number
};

// Where a slot's bike takes its motion from.
enum SlotSource {
  LocalPlayerSource = 0,
  ReplayedSource = 1,
  RobotSource = 2,
};

// How a rider and his bike look: the textures of the riding gear, the
// helmet, the bike graphics and the wheel graphics; empty for the default.
struct SlotLooks {
  std::string riding_gear, helmet, bike_graphics, wheel_graphics;
  bool operator==(const SlotLooks&) const = default;
};

struct SessionSlot {
  int kind = EmptySlot;
  int source = ReplayedSource;  // a slot without a bike counts as replayed
  BikePtr bike;
  BikeTiming timing;
  RobotState robot;
  std::string number, name;  // plate and rider
  std::string model;         // the bike model asked for (after the aliases)
  SlotLooks looks;
  int roster_row = -1;       // the robot's row of the roster
  GridPlace grid;            // where it was placed
  int crash_count = 0;       // the bike's count when the crash mark was last set
};

// One engine voice per slot; a voice stays with its slot for the whole run.
struct EngineVoices {
  std::array<EngineSound, kSlotCount> voice;
  EngineVoices() {
    for (int slot = 0; slot < kSlotCount; ++slot) voice[size_t(slot)].slot = slot;
  }
};

struct Session {
  // First, so that it is the last to go: the bikes' bodies live in it.
  PhysicsWorld world;
  // The slot table the next set-up asks for (the menus fill it).
  SlotKinds table{};
  std::array<SessionSlot, kSlotCount> slots;
  RaceRecord race;      // race_step is the step count
  std::mt19937 random;  // seeded from the step count at each set-up
  std::array<int, kRosterSize> roster_order{};
  int roster_used = 0;
  bool time_trial = false;
  bool practice = false;  // every robot a tester
  int watched_slot = 0;
  int erosion = 0;        // 0..100
  // Roost: particles per hundred steps of each roost entry (0 none), and
  // their pool with its own generator.
  int roost_density = 0;
  RoostPool roost;
  // The ground's lowest height as loaded: the scale of every state record
  // (ruts must not shift replayed heights).
  double lowest_height = 0;
  // Robot lines: the file in use (-1 none), and whether races teach them.
  int line_skill = -1;
  bool learn = false;
  LineTable lines;
  // Time trial: best and last lap, steps (0 none), and the laps the player
  // and the ghosts had completed when last looked at.
  int best_lap = 0, last_lap = 0;
  int player_laps = 0, ghost_laps = 0;
  // Per-race state of the track's objects: the step a bike last touched
  // each statue (-1 never), where fallen riders are heading, the gates.
  std::vector<int> statue_touched_step;
  std::vector<int> down_rider_gates;
  StartGates start_gates;
  // Extra steps off the bike for the n-th crash, set by a race server.
  KnockoutTable knockout;
  // Who hands the player's setup to his bike, and when he last refused.
  Mechanic mechanic;
  // The occupied slots, in slot order, for the race rules.
  std::vector<RaceRider> riders;
  // A replay: the race record as the set-up left it, before the demo was
  // first read; a rewind starts the replay's timing from it again.
  RaceRecord replay_start;
  // The points-series event this session runs, if any.
  SeriesRun series;
  // The next set-up loads its track again (the console's "forcereload").
  bool reload_pending = false;
  // When set, every frame step adds the time of its parts here.
  FrameStepTimes* step_times = nullptr;
  // The orbit, track and free cameras; the current index and the auto
  // flag persist across set-ups.
  Cameras cameras;
  EngineVoices voices;
};

// A session besides the process's own, with its own track, demo rings and
// recorder, and sound listener: a second race in the same process.
struct SessionContext {
  Session session;
  Track track;
  DemoState demo;
  SoundListener listener;
};

// Binds a context to the calling thread for the scope's life: the thread's
// current_session(), physics_world(), current_track(), demo records and
// sound listener are the context's. Scopes nest; the thread's previous
// binding comes back at the end. A context is used by one thread at a time.
class SessionScope {
 public:
  explicit SessionScope(SessionContext& context);
  ~SessionScope();
  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

 private:
  Session* session_;
  Track* track_;
  DemoState* demo_;
  SoundListener* listener_;
};

// The calling thread's session: the bound context's, else the process's own.
Session& current_session();
// The current session's physics world.
PhysicsWorld& physics_world();
// The current session's cameras, and how many track cameras it has.
Cameras& cameras();
int track_camera_count();

// The slot table before a set-up: all empty, or slot 0 a robot.
void empty_slots(Session& s, bool robot_in_first_slot);
SlotKinds& slot_table();

// Results and learned lines written at shutdown.
void save_race_records(Session& s);

bool track_loaded();
bool slot_has_bike(int slot);
// Loads what draws the slot's bike for its number and looks.
void dress_slot_bike(SessionSlot& slot);
Bike* slot_bike(int slot);
// The slot's bike in s; null for an empty slot or one out of range.
Bike* slot_bike(const Session& s, int slot);
// The slot holds the local player's own bike, simulated from the controls.
bool slot_is_live(int slot);
bool slot_has_sound(int slot);
// A bike that is not drawn (absent, faded out).
bool rider_hidden(int slot);
int step_count();
int race_start_step();
bool leader_finished();
bool time_trial_running();
// The previous (-1) or next (+1) bike in the race order, clamped.
int neighbour_in_race_order(int slot, int direction);
// Rebuilds the race rules' list of occupied slots.
void refresh_race_riders(Session& s);

// The watched player's inputs to his bike, and the clutch engagement the
// lever's rate limit starts from.
// Handed through the bike's control setters.
void set_player_input(int slot, const RiderInput& input);
// The player confirmed a setup change: the mechanic applies the setup
// items to the slot's bike if it stands still (see apply_setup). False
// when refused or when the slot holds no player's bike.
bool apply_player_setup(int slot);
double player_clutch_engagement(int slot);
