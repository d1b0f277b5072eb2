// Text drawn with the text font at the current modelview: one unit is one
// line height, the first line's baseline is y = 0 and its top y = 1, and a
// new line goes down by 1. Texts may carry ANSI colour sequences (ESC "["
// codes "m"): 0 returns to the caller's colour, 1 and 22 turn brightness
// on and off, 30..37 pick a palette colour for the text and 40..47 one for
// its shadow.
#pragma once
#include <string>
#include <vector>

#include "render/font.h"

// Text flags, carried through one drawing call.
enum TextFlags : int {
  kTextPaletteMask = 15,  // palette index (bit 3 bright) without kTextCallerColour
  kTextBright = 8,
  kTextCallerColour = 16,  // the caller's colour, brightened by 0.25 with kTextBright
  kTextShadowRole = 32,    // codes 40..47 pick the colour, 30..37 are ignored
  kTextNoEscapes = 64,     // sequences are skipped without being read
};
// Plain text and shadows.
constexpr int kTextPlain = kTextCallerColour;
constexpr int kTextShadow = kTextCallerColour | kTextShadowRole;

// The 16 text colours (RGB): black, red, green, yellow, blue, magenta, cyan
// and grey at 0.75, then the same at full strength (8 is black again).
const float* text_palette(int index);

// A colour sequence reads at most this many codes; later codes in the same
// sequence are skipped unread, and the sequence still ends at its final
// byte.
constexpr int kMaxEscapeCodes = 64;

// One glyph as text_draw lays it out.
struct TextQuad {
  float x0, y0, x1, y1;  // text units, y1 = y0 + 1
  float s0, t0, s1, t1;  // the glyph's cell, (s0, t0) at the top left
  float rgba[4];
  unsigned char c;
};

// What text_draw would draw, without GL: the glyph quads in order. Bytes
// without a glyph draw nothing but take their advance.
std::vector<TextQuad> text_layout(const Font& font, const float rgba[4], const char* text, int flags);
// Width in text units of the last line, sequences skipped.
float text_width_with(const Font& font, const char* text);

// With the text font.
void text_draw(float r, float g, float b, float a, const char* text, int flags);
void text_color(float r, float g, float b, float a, const char* text);
void text_white(const char* text);
// The shadow (moved by 1/16 right and down, black at half the alpha), then
// the text.
void text_shadowed(float r, float g, float b, float a, const char* text);
void text_grey(const char* text);
void text_centred(float r, float g, float b, float a, float x0, float x1, const char* text);
void text_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char* text);
// Ending at x.
void text_right_shadowed(float r, float g, float b, float a, float x, const char* text);
float text_width(const char* text);

// A hook for tests: while a list is given, every text_draw call is also
// noted in it (the text as given, the colour, the flags and where its
// origin lands in window pixels, y from the top), whether or not a font is
// loaded. Null stops the recording.
struct DrawnText {
  std::string text;
  float rgba[4];
  int flags;
  double x, y;
};
void text_record_into(std::vector<DrawnText>* list);
