/*
 * Turns the current context's version and extension strings into GlExtensions flags kept in one
 * file-local copy, then loads the entry points and asks for the texture unit count.
 * gl_extensions_from_strings does the parsing with no GL call. gl_extensions_init must run once
 * the context is current; until then gl_extensions() and shader_programs_usable see the all-off
 * defaults.
 */
#include "render/gl_extensions.h"

#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "render/gl_api.h"

namespace {
GlExtensions g_ext;

std::string gl_string(GLenum name) {
  const GLubyte* s = glGetString(name);
  return s ? reinterpret_cast<const char*>(s) : "NULL";
}
}  // namespace

const GlExtensions& gl_extensions() { return g_ext; }

bool extension_word_present(const char* list, const char* word) {
  if (!list || !word || !*word) return false;
  size_t n = std::strlen(word);
  // Each rejected hit moves one character on and searches again. For "GL_ARB_multitexture" in
  // "GL_ARB_multitexture_x GL_ARB_multitexture", the first hit ends at '_' and is skipped. The
  // second starts after a space and ends at the terminator, so the word counts.
  for (const char* at = list; (at = std::strstr(at, word)) != nullptr; ++at) {
    bool starts = at == list || at[-1] == ' ';
    bool ends = at[n] == '\0' || at[n] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

GlExtensions gl_extensions_from_strings(const char* extensions, const char* version) {
  GlExtensions e;
  if (extensions) e.extensions = extensions;
  if (version) e.version = version;
  e.generate_mipmap = extension_word_present(extensions, "GL_SGIS_generate_mipmap");
  e.framebuffer_object = extension_word_present(extensions, "GL_EXT_framebuffer_object");
  e.multitexture = extension_word_present(extensions, "GL_ARB_multitexture");
  e.fragment_shader = extension_word_present(extensions, "GL_ARB_fragment_shader");
  e.vertex_shader = extension_word_present(extensions, "GL_ARB_vertex_shader");
  // "2.1 Mesa" gives major 2 and minor 1. A version with no minor part, such as "2", or no version
  // string at all leaves both at 0.
  if (!version || std::sscanf(version, "%d.%d", &e.major, &e.minor) != 2) e.major = e.minor = 0;
  return e;
}

void gl_extensions_init(void* (*lookup)(const char* name)) {
  std::string extensions = gl_string(GL_EXTENSIONS), version = gl_string(GL_VERSION);
  g_ext = gl_extensions_from_strings(extensions == "NULL" ? nullptr : extensions.c_str(),
                                     version == "NULL" ? nullptr : version.c_str());
  g_ext.vendor = gl_string(GL_VENDOR);
  g_ext.renderer = gl_string(GL_RENDERER);
  gl_load_entry_points(lookup);
  if (g_ext.multitexture) {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    g_ext.texture_units = units > 0 ? units : 1;
    tarn_log("%d texture units\n", g_ext.texture_units);
  }
}

void log_gl_strings() {
  tarn_log("GL_VENDOR: %s\n", g_ext.vendor.c_str());
  tarn_log("GL_RENDERER: %s\n", g_ext.renderer.c_str());
  tarn_log("GL_VERSION: %s\n", g_ext.version.c_str());
  tarn_log("GL_EXTENSIONS: %s\n", g_ext.extensions.c_str());
}

bool shader_programs_usable() {
  return g_ext.vertex_shader && g_ext.fragment_shader && g_ext.multitexture && g_ext.texture_units >= 4;
}
