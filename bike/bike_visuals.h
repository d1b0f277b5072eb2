// What draws a bike: the models of its parts and of its rider, the four
// textures (bike, wheels, riding gear, helmet) with their fall-backs to the
// catalogue row's own, the optional normal and specular maps, and the
// number-plate texture made from the rider's number, which the bike owns.
//
// Models and textures are asked for by name through the track library's
// asset table (track/track_assets.h), so a bike is assembled the same way
// with no GL at all; what only the renderer can do (a texture's info text,
// drawing the plate) comes through BikeVisualOps, whose default does
// nothing.
#pragma once
#include <cstdint>
#include <string>

#include "track/track_assets.h"

struct Bike;
struct BikeInfo;

struct BikeTextureSet {
  TextureId base = 0, normal = 0, specular = 0;
};

// Owned by the bike (Bike::visuals); the plate texture goes with it.
struct BikeVisuals {
  ModelId frame = 0, side_plates = 0, fork_upper = 0, front_plate = 0, fork_lower = 0, swingarm = 0;
  ModelId front_wheel = 0, rear_wheel = 0;
  ModelId rider_plate = 0, body = 0, body_first_person = 0, head = 0;
  BikeTextureSet bike, wheels, body_texture, head_texture;
  std::string number;                        // the plate's text: the first 7 characters
  uint8_t plate_background[3] = {255, 255, 255};
  uint8_t plate_digits[3] = {0, 0, 0};
  TextureId plate = 0;

  BikeVisuals() = default;
  BikeVisuals(const BikeVisuals&) = delete;
  BikeVisuals& operator=(const BikeVisuals&) = delete;
  ~BikeVisuals();
};

struct BikeVisualOps {
  // The texture's info text (its picture's text and ".info" file).
  const char* (*texture_info)(TextureId id);
  // Whether shader programs draw, so normal and specular maps are wanted.
  bool (*maps_wanted)();
  // A plate texture with the number in the digit colour on the
  // background; 0 when none can be made.
  TextureId (*plate_create)(const char* number, const uint8_t digits[3], const uint8_t background[3]);
  void (*plate_destroy)(TextureId id);
};
// Null restores the default (no info, no maps, no plate).
void set_bike_visual_ops(const BikeVisualOps* ops);
const BikeVisualOps& bike_visual_ops();

// Loads the models, textures, maps and plate of a bike for its rider's
// number and the four chosen textures (null or empty: the row's own). A
// model or texture that cannot be loaded is said so ("Warning: Can't load
// ...") and, where the row has its own, replaced by it. Assembling again
// replaces what the bike had.
void assembleBikeVisuals(Bike& bike, const char* number, const char* bike_texture, const char* wheel_texture,
                         const char* rider_texture, const char* helmet_texture);

// The variant of a model for a texture: when the texture's file name
// (after its last '/') has at least two '-', the model's name up to its
// last '.', then the texture name from its first '-' up to its second, then
// ".jm" ("@crf450v2013_frame.jm" with "@crf450v2013-team-red.png" gives
// "@crf450v2013_frame-team.jm"); empty otherwise.
std::string model_variant(const std::string& model, const std::string& texture);

// The plate colours from a texture's info text: "[numberbackground:" and
// "[numberforeground:" each followed by three numbers "r,g,b" in 0..1
// (clamped; a tag with a number that is not finite is ignored). Colours
// without a tag are left as they are.
void plate_colours_from_info(const char* info, uint8_t background[3], uint8_t digits[3]);

// How many characters of the rider's number the plate shows.
constexpr int kPlateCharacters = 7;
