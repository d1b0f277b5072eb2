// What the texture and model caches share: the session generation that
// stamps every entry a session asks for, and the debug level that decides
// which notes they show on the console.
#pragma once
#include <string>

// The generation starts at 0: entries made before the first session (fonts,
// fixed pictures) keep stamp 0 and are never released as stale.
int asset_generation();
// A new session begins: what it asks for is stamped with the next
// generation, and the release of stale entries then frees what it did not.
void asset_generation_advance();
// Tests only: back to generation 0.
void asset_generation_reset();

// 1 with "--debug", 2 with "--super-debug".
int asset_debug_level();
void asset_set_debug_level(int level);

// The lower-case form of a name, under which a cache finds a name that
// differs only in letter case.
std::string asset_folded_name(const std::string& name);
