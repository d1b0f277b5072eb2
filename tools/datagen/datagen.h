// The data-set generator: every file of the shipped game data is made here,
// deterministically, from code.
#pragma once
#include <map>
#include <string>

struct DataSet {
  std::string dir;  // output folder, ends in '/'
  // Files that go into the core archive "zzzz.saf", by name.
  std::map<std::string, std::string> core;
  // Set by a write that failed; the generator then exits with an error so
  // the build does not take a half-written data set for a finished one.
  mutable bool failed = false;

  // Writes a plain file below dir (folders are created on the way).
  bool write(const std::string& relative, const std::string& content) const;
  // Adds a member of the core archive.
  void add_core(const std::string& name, const std::string& content) { core[name] = content; }
};

// Each generator adds its files; they run in this order.
void gen_core_files(DataSet& ds);     // version text and the archive's readme
void gen_bike_shapes(DataSet& ds);    // the seven shared bike collision shapes
void gen_object_shapes(DataSet& ds);  // start gate and statue collision shapes
void gen_engine_sounds(DataSet& ds);  // ".braap" files and sound tables
void gen_decal_pictures(DataSet& ds); // the ground decals' pictures
void gen_statue_models(DataSet& ds);  // statue and start gate models with their pictures
void gen_bike_models(DataSet& ds);    // bike parts, wheels, riders and their pictures
void gen_sky_pictures(DataSet& ds);   // the default sky box and its environment map
void gen_billboard_pictures(DataSet& ds);  // banners, trees, flaggers and lens flares
void gen_font_pictures(DataSet& ds);  // the text font and the plate digits
void gen_hud_pictures(DataSet& ds);   // rev counter, shifter, pitboard, title
void gen_tracks(DataSet& ds);         // every track folder
void gen_series(DataSet& ds);         // the points series on those tracks
void gen_icons(DataSet& ds);          // the game's icon at each size, "icons/kiwiridge-SIZE.png"

// The robots' lines of one generated track whose folder is already in the
// data set, made by riding it; false after a message.
bool gen_track_lines(const DataSet& ds, const std::string& track);

struct GeneratedTrack;
// Per track: height field, shading, shadows, tile files and textures.
void gen_track_ground(DataSet& ds, const GeneratedTrack& t);
// Per track: lighting, gates, flaggers, billboards, statues, decals,
// cameras and the map picture.
void gen_track_objects(DataSet& ds, const GeneratedTrack& t);
