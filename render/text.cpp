/*
 * Lays out and draws text as quads cut from the font's glyph cells, reading ANSI colour sequences
 * along the way. text_layout walks the bytes and hands each ESC to skip_sequence, which passes the
 * codes of an "m" sequence to apply_codes. It moves the pen for spaces, tabs and line breaks, and
 * emits one coloured quad per glyph. text_draw first records the call when a list is set, then
 * lays the text out and draws the quads in batches through client arrays. The shadowed, centred
 * and right-aligned forms move the modelview first, measuring with text_width.
 */
#include "render/text.h"

#include <algorithm>
#include <cmath>

#include "render/gl_api.h"
#include "render/state_check.h"

namespace {

constexpr unsigned char kEsc = 27;
// The quads per glDrawArrays call; draw_batch's static arrays hold exactly this many quads of six
// vertices each.
constexpr int kBatchQuads = 256;
constexpr float kShadowOffset = 1.0f / 16;

constexpr float kPalette[16][3] = {
    {0, 0, 0},       {0.75f, 0, 0},     {0, 0.75f, 0}, {0.75f, 0.75f, 0}, {0, 0, 0.75f}, {0.75f, 0, 0.75f},
    {0, 0.75f, 0.75f}, {0.75f, 0.75f, 0.75f}, {0, 0, 0},   {1, 0, 0},         {0, 1, 0},     {1, 1, 0},
    {0, 0, 1},       {1, 0, 1},         {0, 1, 1},     {1, 1, 1},
};

// The list text_draw appends to while text_record_into has set one; null means no recording.
std::vector<DrawnText>* g_record = nullptr;

// Bytes 64..126 end a sequence; digits, ';' and every other byte outside that range lie inside it.
bool is_final_byte(unsigned char c) { return c >= 64 && c <= 126; }

// Applies the codes of one "m" sequence to the flags. A reset or a colour
// keeps the text's role (shadow or not), so codes after it still colour
// only the part they are meant for.
int apply_codes(int flags, const int* codes, int count) {
  // An empty "ESC [ m" acts like code 0: back to the caller's colour, with the shadow role kept.
  if (count == 0) return kTextCallerColour | (flags & kTextShadowRole);
  for (int i = 0; i < count; ++i) {
    const int n = codes[i];
    const int role = flags & kTextShadowRole;
    if (n == 0) {
      flags = kTextCallerColour | role;
    } else if (n == 1) {
      flags |= kTextBright;
    } else if (n == 22) {
      flags &= ~kTextBright;
    } else if (n >= 30 && n <= 37) {
      // Foreground codes apply only outside the shadow role: plain flags 16 with code 31 become 1,
      // red at 0.75, or 9, full red, if the bright bit was set.
      if (!role) flags = (n - 30) | (flags & kTextBright);
    } else if (n >= 40 && n <= 47) {
      // Background codes colour only the shadow and keep its role bit, so later 30..37 codes stay
      // ignored: shadow flags 48 with code 44 become 4 | 32 = 36, blue at 0.75.
      if (role) flags = (n - 40) | (flags & kTextBright) | role;
    }
  }
  return flags;
}

// Steps over the sequence that starts at text[i] (an ESC): interprets it
// when the flags allow, and returns the index after it, or -1 when the text
// ends inside it.
long skip_sequence(const char* text, long i, int& flags) {
  // Bytes are read unsigned so the final-byte range test holds for bytes above 127; the loop below
  // stops at the terminating NUL.
  const auto at = [&](long k) { return static_cast<unsigned char>(text[k]); };
  long k = i + 1;
  const bool bracket = at(k) == '[';
  if (bracket) ++k;
  int codes[kMaxEscapeCodes];
  int count = 0;
  // Only a bracketed sequence is parsed, and not at all under kTextNoEscapes; an unbracketed one
  // such as ESC 'A' is consumed up to its final byte with no effect.
  bool reading = bracket && !(flags & kTextNoEscapes);
  long value = -1;  // -1: no digit yet in this code
  for (; at(k) != 0; ++k) {
    const unsigned char c = at(k);
    if (reading && c >= '0' && c <= '9') {
      // Large numbers saturate: they are no code anyway.
      value = std::min<long>((value < 0 ? 0 : value) * 10 + (c - '0'), 1000000);
      continue;
    }
    if (reading && c == ';') {
      // An empty field, as in "ESC [ ; 1 m", counts as code 0; codes beyond kMaxEscapeCodes are
      // dropped while parsing continues.
      if (count < kMaxEscapeCodes) codes[count++] = value < 0 ? 0 : static_cast<int>(value);
      value = -1;
      continue;
    }
    // Any final byte ends the sequence; only 'm' changes the flags, so other sequences are
    // consumed silently.
    if (is_final_byte(c)) {
      if (reading && c == 'm') {
        // The last code has no ';' after it; "ESC [ m" has none at all.
        if (value >= 0 || count > 0)
          if (count < kMaxEscapeCodes) codes[count++] = value < 0 ? 0 : static_cast<int>(value);
        flags = apply_codes(flags, codes, count);
      }
      return k + 1;
    }
    // After any other byte a later 'm' still ends the sequence but leaves the flags unchanged.
    reading = false;  // any other byte: the rest is skipped unread
  }
  // The text ended before a final byte; callers stop there.
  return -1;
}

// True for an empty string too, so text_draw skips the drawing, but not the recording, of text
// with nothing visible.
bool blank(const char* text) {
  for (const char* p = text; *p; ++p)
    if (!(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) return false;
  return true;
}

// Stops every eight space advances, strictly ahead: with a space advance of 0.5, x = 1.2 goes to 4
// and x = 4 goes to 8.
float tab_stop(const Font& font, float x) {
  const float tab = 8 * font.advance[static_cast<unsigned char>(' ')];
  // A zero or NaN space advance leaves x unchanged rather than dividing by it.
  if (!(tab > 0)) return x;
  return (std::floor(x / tab) + 1) * tab;
}

void colour_of(int flags, const float rgba[4], float out[4]) {
  if (flags & kTextCallerColour) {
    // Caller colours are lifted by 0.25 per channel when bright and capped at 1, so (0.9, 0.5, 0)
    // becomes (1, 0.75, 0.25); alpha is always the caller's.
    const float lift = (flags & kTextBright) ? 0.25f : 0;
    for (int k = 0; k < 3; ++k) out[k] = std::min(rgba[k] + lift, 1.0f);
  } else {
    for (int k = 0; k < 3; ++k) out[k] = kPalette[flags & kTextPaletteMask][k];
  }
  out[3] = rgba[3];
}

// Where the modelview's origin lands in window pixels (y from the top).
void origin_in_pixels(double* x, double* y) {
  double m[16], p[16];
  GLint v[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  glGetDoublev(GL_PROJECTION_MATRIX, p);
  glGetIntegerv(GL_VIEWPORT, v);
  // The modelview's translation column is the local origin in eye space; projecting it, dividing
  // by w and mapping through the viewport gives pixels, then y is flipped to count from the top.
  const double eye[4] = {m[12], m[13], m[14], m[15]};
  double clip[4];
  for (int r = 0; r < 4; ++r) clip[r] = p[r] * eye[0] + p[4 + r] * eye[1] + p[8 + r] * eye[2] + p[12 + r] * eye[3];
  // With w = 0 the origin has no window position and is reported as (0, 0).
  if (clip[3] == 0) {
    *x = *y = 0;
    return;
  }
  *x = v[0] + (clip[0] / clip[3] + 1) / 2 * v[2];
  *y = v[3] - (v[1] + (clip[1] / clip[3] + 1) / 2 * v[3]);
}

void draw_batch(const std::vector<TextQuad>& quads, size_t from, size_t to) {
  // Static, so the pointers stay valid through glDrawArrays and no allocation happens per batch.
  static float xy[kBatchQuads * 6 * 2], st[kBatchQuads * 6 * 2], rgba[kBatchQuads * 6 * 4];
  int v = 0;
  for (size_t i = from; i < to; ++i) {
    const TextQuad& q = quads[i];
    // Two triangles: top left, bottom left, bottom right; top left, bottom
    // right, top right.
    const float corners[6][4] = {{q.x0, q.y1, q.s0, q.t0}, {q.x0, q.y0, q.s0, q.t1}, {q.x1, q.y0, q.s1, q.t1},
                                 {q.x0, q.y1, q.s0, q.t0}, {q.x1, q.y0, q.s1, q.t1}, {q.x1, q.y1, q.s1, q.t0}};
    for (const auto& c : corners) {
      xy[2 * v] = c[0], xy[2 * v + 1] = c[1];
      st[2 * v] = c[2], st[2 * v + 1] = c[3];
      for (int k = 0; k < 4; ++k) rgba[4 * v + k] = q.rgba[k];
      ++v;
    }
  }
  glVertexPointer(2, GL_FLOAT, 0, xy);
  glTexCoordPointer(2, GL_FLOAT, 0, st);
  glColorPointer(4, GL_FLOAT, 0, rgba);
  glDrawArrays(GL_TRIANGLES, 0, v);
}

}  // namespace

// Masked to 0..15, so any int selects a palette row.
const float* text_palette(int index) { return kPalette[index & kTextPaletteMask]; }

std::vector<TextQuad> text_layout(const Font& font, const float rgba[4], const char* text, int flags) {
  std::vector<TextQuad> quads;
  if (!text) return quads;
  // Each line is one unit tall; the next line starts at y - 1. Flags changed by a sequence stay in
  // force to the end of the text.
  float x = 0, y = 0;
  for (long i = 0; text[i];) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == kEsc) {
      i = skip_sequence(text, i, flags);
      // The text ended inside a sequence; nothing after it is laid out.
      if (i < 0) break;
      continue;
    }
    ++i;
    if (c == ' ') {
      x += font.advance[c];
    } else if (c == '\r') {
      x = 0;
    } else if (c == '\n') {
      x = 0, y -= 1;
    } else if (c == '\t') {
      x = tab_stop(font, x);
    } else {
      const float advance = font.advance[c];
      // A byte with no glyph still advances, leaving a gap of its width.
      if (font.has_glyph(c)) {
        TextQuad q;
        q.x0 = x, q.y0 = y, q.x1 = x + advance, q.y1 = y + 1;
        q.s0 = font.rect[c][0], q.t0 = font.rect[c][1], q.s1 = font.rect[c][2], q.t1 = font.rect[c][3];
        colour_of(flags, rgba, q.rgba);
        q.c = c;
        quads.push_back(q);
      }
      x += advance;
    }
  }
  return quads;
}

float text_width_with(const Font& font, const char* text) {
  if (!text) return 0;
  float x = 0;
  // Sequences are stepped over unread; a line break restarts the count, so "ab\ncd" measures only
  // "cd".
  int flags = kTextNoEscapes;
  for (long i = 0; text[i];) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == kEsc) {
      i = skip_sequence(text, i, flags);
      if (i < 0) break;
      continue;
    }
    ++i;
    if (c == '\r' || c == '\n')
      x = 0;
    else if (c == '\t')
      x = tab_stop(font, x);
    else
      x += font.advance[c];
  }
  return x;
}

void text_draw(float r, float g, float b, float a, const char* text, int flags) {
  if (!text) return;
  const float rgba[4] = {r, g, b, a};
  // Recording comes first, so tests see every call even with no font texture or a blank text.
  if (g_record) {
    DrawnText d{text, {r, g, b, a}, flags, 0, 0};
    origin_in_pixels(&d.x, &d.y);
    g_record->push_back(std::move(d));
  }
  const Font& font = text_font();
  if (!font.texture || blank(text)) return;
  const std::vector<TextQuad> quads = text_layout(font, rgba, text, flags);
  if (quads.empty()) return;
  DrawingCheck check("text_draw");
  glEnable(GL_BLEND);
  // With GL_MODULATE, each texel is multiplied by its vertex colour, so the colour array carries
  // both the per-glyph colour and the caller's alpha.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glBindTexture(GL_TEXTURE_2D, font.texture);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  // For example, 600 quads draw as batches of 256, 256 and 88.
  for (size_t from = 0; from < quads.size(); from += kBatchQuads)
    draw_batch(quads, from, std::min(quads.size(), from + kBatchQuads));
  // The states enabled above are switched off rather than restored to what they were.
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
}

void text_color(float r, float g, float b, float a, const char* text) { text_draw(r, g, b, a, text, kTextPlain); }

void text_white(const char* text) { text_color(1, 1, 1, 1, text); }

void text_shadowed(float r, float g, float b, float a, const char* text) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The shadow uses kTextShadow, so only codes 40..47 colour it; push and pop keep the caller's
  // modelview for the text drawn over it.
  glTranslatef(kShadowOffset, -kShadowOffset, 0);
  text_draw(0, 0, 0, a / 2, text, kTextShadow);
  glPopMatrix();
  text_color(r, g, b, a, text);
}

void text_grey(const char* text) { text_shadowed(0.75f, 0.75f, 0.75f, 1, text); }

namespace {
// Draws with the modelview moved along x only, then restores it.
void at_x(float x, void (*draw)(float, float, float, float, const char*), float r, float g, float b, float a,
          const char* text) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(x, 0, 0);
  draw(r, g, b, a, text);
  glPopMatrix();
}
}  // namespace

void text_centred(float r, float g, float b, float a, float x0, float x1, const char* text) {
  // Centres by the last line's width: in 0..10, a text 4 units wide starts at 3.
  at_x(x0 + ((x1 - x0) - text_width(text)) / 2, text_color, r, g, b, a, text);
}

void text_centred_shadowed(float r, float g, float b, float a, float x0, float x1, const char* text) {
  at_x(x0 + ((x1 - x0) - text_width(text)) / 2, text_shadowed, r, g, b, a, text);
}

void text_right_shadowed(float r, float g, float b, float a, float x, const char* text) {
  // A text 3 units wide ending at x = 10 starts at 7.
  at_x(x - text_width(text), text_shadowed, r, g, b, a, text);
}

float text_width(const char* text) { return text_width_with(text_font(), text); }

// Only the pointer is kept; the list must outlive the recording, which ends when null is passed.
void text_record_into(std::vector<DrawnText>* list) { g_record = list; }
