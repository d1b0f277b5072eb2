// The fixed pictures the overlays draw, loaded at start-up through the
// texture cache at full resolution: the rev counter's dial, the shifter's
// digits, the pitboard, the title. Loaded before the first session, they
// keep the cache's stamp 0 and are never released as stale; the cache
// frees them with everything else when the context goes.
#pragma once

struct FixedPictures {
  unsigned tach = 0;      // the rev counter's dial
  unsigned shifter = 0;   // 3 x 3 gear digits
  unsigned pitboard = 0;  // the board under the rev counter
  unsigned title = 0;     // 2:1 title picture
};
const FixedPictures& fixed_pictures();
// 0 for each that cannot be read (or with no texture device installed).
void fixed_pictures_load();
// Forgets the ids (the cache owns the textures).
void pictures_free();
