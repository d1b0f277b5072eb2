// The CSV rows of krsim race and krsim play: one bike of a session slot per
// row, in the columns of krsim ride with the slot first. Positions carry six
// decimals so that a replay can be held to the state record's resolution
// (1024 ft in 2^24 steps is 0.00006 ft).
#pragma once

struct Bike;

void print_slot_row_header();
void print_slot_row(int slot, long step, const Bike& bike, int gates);
