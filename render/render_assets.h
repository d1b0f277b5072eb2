// The textures and models the renderer draws, made real: the GL texture
// device in the texture cache, display lists freed with released models,
// and the track library's asset table (track/track_assets.h) served by the
// two caches, so a loaded track's textures and models are the ones drawn.
#pragma once

// Once the GL context exists. `shaders` says whether the model shader
// programs draw.
void install_render_assets(bool shaders);
// Before the context goes: every texture and model is freed and the track
// library is given back its default table.
void remove_render_assets();

// A new session: what it asks for from now on is stamped anew; then, once
// it is set up, what it did not ask for is released (textures, pictures
// and animations, then models).
void render_assets_new_session();
void render_assets_release_stale();
