// What the GL driver offers, found once after the context exists: the
// extension flags the renderer chooses its paths by, the driver's strings
// and version, and the number of texture units.
#pragma once
#include <string>

struct GlExtensions {
  bool generate_mipmap = false;     // "GL_SGIS_generate_mipmap"
  bool framebuffer_object = false;  // "GL_EXT_framebuffer_object"
  bool multitexture = false;        // "GL_ARB_multitexture"
  bool fragment_shader = false;     // "GL_ARB_fragment_shader"
  bool vertex_shader = false;       // "GL_ARB_vertex_shader"
  // "NULL" for a string the driver does not give.
  std::string vendor = "NULL", renderer = "NULL", version = "NULL", extensions = "NULL";
  int major = 0, minor = 0;  // from the version string
  int texture_units = 1;     // fixed-function units; 1 without multitexture
};

// The flags and strings of the current context (all off before init).
const GlExtensions& gl_extensions();

// True when word stands in the space-separated list as a whole word: a
// longer word that begins or ends with it does not count.
bool extension_word_present(const char* list, const char* word);

// The flags for an extension string and a version string, without a GL
// context: what gl_extensions_init decides from the driver's strings.
GlExtensions gl_extensions_from_strings(const char* extensions, const char* version);

// Reads the driver's strings, sets the flags, loads the entry points through
// the lookup and, with multitexturing, asks for the texture units (logged
// as "%d texture units"). Called once the context is current.
void gl_extensions_init(void* (*lookup)(const char* name));

// Logs "GL_VENDOR: ...", "GL_RENDERER: ...", "GL_VERSION: ..." and
// "GL_EXTENSIONS: ...".
void log_gl_strings();

// Shader programs can be built: both shader extensions, and at least four
// texture units for the maps they sample.
bool shader_programs_usable();
