// A library's program-wide record that the program owns instead: the
// library reads and edits the record put in use, or its own (living from
// first use to the program's end) while none is. The game's `App` owns the
// configuration and the input devices this way and puts them in use before
// main(); tools and tests with no `App` use the libraries' own.
#pragma once
#include <atomic>

template <class Record>
struct RecordInUse {
  static Record& get() {
    if (Record* r = in_use.load(std::memory_order_acquire)) return *r;
    static Record own;
    return own;
  }
  // Null: the library's own again. Whoever puts a record in use keeps it
  // until the program ends or it is taken out of use.
  static void use(Record* record) { in_use.store(record, std::memory_order_release); }

 private:
  static inline std::atomic<Record*> in_use{nullptr};
};
