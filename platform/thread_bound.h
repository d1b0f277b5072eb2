// A library's record that a session on another thread replaces with its
// own: each thread reads the record bound to it, or the process's own (which
// lives from first use to the program's end) when none is bound. The track,
// the demo rings and the sound listener are kept this way, so two sessions
// on two threads each see theirs while the game's single session needs no
// binding at all.
#pragma once

template <class Record>
struct ThreadBound {
  // The calling thread's record.
  static Record& get() {
    if (bound) return *bound;
    static Record own;
    return own;
  }
  // Binds `record` to the calling thread (null: the process's own again);
  // returns the previous binding, for nesting.
  static Record* bind(Record* record) {
    Record* before = bound;
    bound = record;
    return before;
  }

 private:
  static inline thread_local Record* bound = nullptr;
};
