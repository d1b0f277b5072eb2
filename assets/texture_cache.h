// The texture cache: every picture the game draws, found by file name,
// turned into a texture once and shared. Names follow "LINK" files; "ANIM1"
// files become animated textures. Entries are stamped with the session
// generation that last asked for them, and a new session releases the
// ones it no longer uses.
//
// Textures reach the GPU through the installed TextureDevice; without one
// (tools, tests, no GL context) everything is read and prepared the same
// way, nothing is uploaded and every id is 0.
#pragma once
#include <string>

#include "assets/texture_pixels.h"
#include "assets/texture_settings.h"

struct TextureEntry {
  std::string name;  // as first asked for ('!' included)
  unsigned id = 0;   // the device's; 0 when it made none
  int stamp = 0;     // generation of the last request
  unsigned long memory = 0;  // bytes the device reported for it
  std::string info;  // PNG text chunks, then the ".info" file
  int flags = 0;     // kTexture*
  // As created: after resampling to powers of two and the detail drop.
  int width = 0, height = 0, channels = 0, levels = 0;
  bool animated = false;
};

// The texture of a data-file name ("@" for the data folders; a leading '!'
// loads it at full resolution whatever the texture detail setting); 0 when
// it cannot be read or no device made it.
unsigned texture_get(const char* name);
// The same, giving the cache entry: null when the file cannot be read. With
// the null device the entry exists (id 0) for every readable picture.
const TextureEntry* texture_get_entry(const char* name);

// The name a texture was asked for by, and its info text; "" for 0 or an
// unknown id.
const char* texture_name(unsigned id);
const std::string& texture_info(unsigned id);

// A texture from pixels of the program's own (a number plate, a font),
// outside the cache: resampled, mipmapped and cut by the texture detail
// (`detail` levels) as a file's would be. Freed with texture_destroy.
unsigned texture_create(const Image& img, int flags, int detail = 0);
// The same for levels the caller made itself (level 0 first, each next one
// half the one before down to 1 x 1, sides powers of two): a number plate
// keeps its edges clear at every level. 0 when the chain is not one.
unsigned texture_create_chain(const MipChain& chain, int flags);
void texture_destroy(unsigned id);

// Animated textures: each running one shows the picture of its sequence
// entry for `now` (ticks) since its start.
void texture_anim_update(double now);
void texture_anim_start(unsigned id, double now);
void texture_anim_stop(unsigned id);
// The picture an animated texture shows now (-1 for none), for tests.
int texture_anim_shown(unsigned id);

// A picture as plain pixels (RGBA), for drawing without GL; cached by name
// with the same stamps. Null when it cannot be read.
const Image* texture_image_get(const char* name);

// Releases every texture, picture and animation stamped neither 0 nor the
// current generation.
void texture_release_stale();
// Bytes of every uploaded level of the textures alive.
unsigned long texture_memory_used();
// Forgets everything: textures (destroyed on the device), pictures, links
// and the names found unreadable.
void texture_cache_clear();
