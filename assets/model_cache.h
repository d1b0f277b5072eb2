// The model cache: every model found by file name, read once and shared,
// with the level-of-detail variants that lie beside a data-folder model
// ("<base>_lod<k>.jm", used from 2^k feet on). Entries are stamped with the
// session generation that last asked for them; a new session releases the
// models it no longer uses.
#pragma once
#include "assets/model.h"

// The model of a data-file name, read on first use; null when it cannot be
// read. A name that differs from a cached one only in letter case finds
// that one, after "Warning: case mismatch on '<name>'".
Model* model_get(const char* name);
// The model of a handle (Model::id); null for 0 or a released one.
Model* model_by_id(unsigned id);

// The variant to draw at `distance` feet: the last of the chain whose LOD
// distance D has D - bias <= 0 or (D - bias)^2 <= scale^2 distance^2, the
// base model when the first does not qualify.
const Model& model_choose_lod(const Model& base, double distance, double bias, double scale);

// Releases every model stamped neither 0 nor the current generation, with
// its variants.
void model_release_stale();
// Forgets every model.
void model_cache_clear();
// The renderer frees what it made for a part (its display list) here
// before the part goes.
void set_model_release_hook(void (*hook)(ModelPart& part));
