// A thread-bound record: each thread reads what is bound to it, else the
// process's own; bindings nest and restore, and never reach another thread.
#include "platform/thread_bound.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Counter {
  int value = 0;
};
using BoundCounter = ThreadBound<Counter>;

TEST(ThreadBound, EachThreadSeesItsOwnBindingOrTheProcesssRecord) {
  // With nothing bound, get returns the process's own record.
  Counter& own = BoundCounter::get();
  own.value = 1;
  Counter outer{2}, inner{3};
  // bind returns the previous binding, which is null here, so a caller can restore it afterwards.
  EXPECT_EQ(BoundCounter::bind(&outer), nullptr);
  EXPECT_EQ(&BoundCounter::get(), &outer);
  Counter* before = BoundCounter::bind(&inner);
  EXPECT_EQ(before, &outer) << "the previous binding comes back, for nesting";
  EXPECT_EQ(BoundCounter::get().value, 3);

  int seen_elsewhere = 0;
  Counter* elsewhere = nullptr;
  std::thread other([&] {
    seen_elsewhere = BoundCounter::get().value;
    elsewhere = &BoundCounter::get();
    Counter mine{4};
    // This binding affects only the other thread. It is cleared before mine goes out of scope.
    BoundCounter::bind(&mine);
    BoundCounter::get().value += 10;
    BoundCounter::bind(nullptr);
  });
  other.join();
  EXPECT_EQ(seen_elsewhere, 1) << "another thread reads the process's own record";
  EXPECT_EQ(elsewhere, &own);
  EXPECT_EQ(BoundCounter::get().value, 3) << "its binding stayed on its thread";

  BoundCounter::bind(before);
  EXPECT_EQ(&BoundCounter::get(), &outer);
  // Binding null returns this thread to the process's record.
  BoundCounter::bind(nullptr);
  EXPECT_EQ(&BoundCounter::get(), &own);
  EXPECT_EQ(own.value, 1);
}

}  // namespace
