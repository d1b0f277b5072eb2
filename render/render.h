// The renderer as the game's start-up and main loop use it. The pieces
// have their own headers: gl_api and gl_extensions (the driver), shaders,
// projection, camera_frame and scene, views, read_back and state_check.
#pragma once
#include <cstdio>

#include "render/hud.h"
#include "render/overlays.h"

// After the window exists: finds the extensions (logging the driver's
// strings) and, when the setting asks for them and the driver can run
// them, builds the shader programs. True when model shaders are in use.
bool setup_gl(bool use_shader_programs);
// Clear colour (the sky), back-face culling, byte-aligned pixel rows, and
// flat shading for --fugly.
void set_initial_gl_state(bool flat_shading);
// The three fonts and the fixed pictures (rev counter, shifter, pitboard,
// title), once the context exists.
void load_fonts();
void load_fixed_pictures();
// Before the context goes: frees the shader programs, fonts and pictures.
void shutdown_gl();

// The viewport and projection for the frame, by the field of view.
void setup_projection(int width, int height, double fov_degrees);

// The race display for the followed rider's slot.
void draw_race_hud(const Session& session, int slot, const HudOptions& options);
void draw_overlays(const OverlayOptions& options);
// Text centred on a row of a 30-row text screen.
void draw_centred_text_row(int row, const char* text);
void finish_gl();
// The frame as a P6 image on the stream, top row first.
bool write_video_frame(FILE* out, int width, int height);
// The frame as an RGB PNG under a data-file name, at the projection's
// size; false when it cannot be read or written.
bool save_frame_as_png(const char* name);
// Spends up to budget units of work on the ground textures near the camera.
void terrain_incremental_update(int budget);
