// Billboards (trees, banners, flaggers, roost clumps): upright quads
// turned to the viewer, drawn back to front with their alpha. The order
// comes from a radix sort on integer depth keys, then a short look-ahead
// brings billboards of one texture together where the swap cannot show,
// so that they share one batch.
#pragma once
#include <cstdint>
#include <vector>

#include "track/billboards.h"

// The depth key of a point along the camera's backward axis z: larger is
// nearer the viewer's back. Clamped to the 32 bits (points within 16384
// feet along the axis keep their order).
uint32_t billboard_depth_key(const double z[3], const double point[3], double extra);

// The billboards to draw and their order, farthest first: those with a
// texture and some alpha whose key lies in front of the eye's. Writes each
// such billboard's key. `roost_count` leading billboards (the roost
// clumps) are keyed by their far side. An empty result draws nothing.
std::vector<uint32_t> billboards_sorted(std::vector<Billboard>& billboards, int roost_count, const double eye[3],
                                        const double z[3]);

// Ascending by key, equal keys in their given order: four byte passes of
// a counting sort (a linear-time sort on the integer keys).
void radix_sort_by_key(std::vector<uint32_t>& order, const std::vector<Billboard>& billboards);

// The right vector of the billboards for a backward axis z: horizontal and
// across the view. False when the view is straight up or down.
bool billboard_right(const double z[3], double right[3]);

// Within a window of `lookahead` places, moves the next billboard with the
// same texture up behind each one when nothing in between overlaps it on
// screen. A window of 1 or less keeps the order.
void billboards_look_ahead(std::vector<uint32_t>& order, const std::vector<Billboard>& billboards,
                           const double eye[3], const double right[3], int lookahead);

// Sorts and draws them from the eye (the modelview holds the camera).
// Returns the number drawn. Leaves blending and texturing off, depth
// writes and face culling on.
int billboards_draw(std::vector<Billboard>& billboards, int roost_count, const double eye[3], const double z[3],
                    int lookahead);
