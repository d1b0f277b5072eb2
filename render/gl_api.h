// The renderer's one way into OpenGL: the GL 1.x headers, and the entry
// points of the optional extensions (multitexture, framebuffer objects,
// shader objects), fetched by name once the context exists. Whether an
// extension may be used is told by its flag in GlExtensions, never by its
// pointer: the lookup gives a pointer for names the driver does not have.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>

// Each list is X(Name, NAME) with the name after "gl" and its upper-case
// form, which names the function pointer type PFNGL<NAME>PROC.
#define KR_GL_MULTITEXTURE_ENTRIES(X) \
  X(ActiveTextureARB, ACTIVETEXTUREARB) \
  X(ClientActiveTextureARB, CLIENTACTIVETEXTUREARB) \
  X(MultiTexCoord1dARB, MULTITEXCOORD1DARB) \
  X(MultiTexCoord1dvARB, MULTITEXCOORD1DVARB) \
  X(MultiTexCoord1fARB, MULTITEXCOORD1FARB) \
  X(MultiTexCoord1fvARB, MULTITEXCOORD1FVARB) \
  X(MultiTexCoord1iARB, MULTITEXCOORD1IARB) \
  X(MultiTexCoord1ivARB, MULTITEXCOORD1IVARB) \
  X(MultiTexCoord1sARB, MULTITEXCOORD1SARB) \
  X(MultiTexCoord1svARB, MULTITEXCOORD1SVARB) \
  X(MultiTexCoord2dARB, MULTITEXCOORD2DARB) \
  X(MultiTexCoord2dvARB, MULTITEXCOORD2DVARB) \
  X(MultiTexCoord2fARB, MULTITEXCOORD2FARB) \
  X(MultiTexCoord2fvARB, MULTITEXCOORD2FVARB) \
  X(MultiTexCoord2iARB, MULTITEXCOORD2IARB) \
  X(MultiTexCoord2ivARB, MULTITEXCOORD2IVARB) \
  X(MultiTexCoord2sARB, MULTITEXCOORD2SARB) \
  X(MultiTexCoord2svARB, MULTITEXCOORD2SVARB) \
  X(MultiTexCoord3dARB, MULTITEXCOORD3DARB) \
  X(MultiTexCoord3dvARB, MULTITEXCOORD3DVARB) \
  X(MultiTexCoord3fARB, MULTITEXCOORD3FARB) \
  X(MultiTexCoord3fvARB, MULTITEXCOORD3FVARB) \
  X(MultiTexCoord3iARB, MULTITEXCOORD3IARB) \
  X(MultiTexCoord3ivARB, MULTITEXCOORD3IVARB) \
  X(MultiTexCoord3sARB, MULTITEXCOORD3SARB) \
  X(MultiTexCoord3svARB, MULTITEXCOORD3SVARB) \
  X(MultiTexCoord4dARB, MULTITEXCOORD4DARB) \
  X(MultiTexCoord4dvARB, MULTITEXCOORD4DVARB) \
  X(MultiTexCoord4fARB, MULTITEXCOORD4FARB) \
  X(MultiTexCoord4fvARB, MULTITEXCOORD4FVARB) \
  X(MultiTexCoord4iARB, MULTITEXCOORD4IARB) \
  X(MultiTexCoord4ivARB, MULTITEXCOORD4IVARB) \
  X(MultiTexCoord4sARB, MULTITEXCOORD4SARB) \
  X(MultiTexCoord4svARB, MULTITEXCOORD4SVARB)

// glGenerateMipmapEXT rides in this list with the framebuffer-object calls. It has nothing to do
// with the generate_mipmap flag, which stands for the separate GL_SGIS_generate_mipmap extension.
// Check framebuffer_object before calling any pointer here, because every name is looked up
// whatever the driver offers.
#define KR_GL_FRAMEBUFFER_ENTRIES(X) \
  X(IsRenderbufferEXT, ISRENDERBUFFEREXT) \
  X(BindRenderbufferEXT, BINDRENDERBUFFEREXT) \
  X(DeleteRenderbuffersEXT, DELETERENDERBUFFERSEXT) \
  X(GenRenderbuffersEXT, GENRENDERBUFFERSEXT) \
  X(RenderbufferStorageEXT, RENDERBUFFERSTORAGEEXT) \
  X(GetRenderbufferParameterivEXT, GETRENDERBUFFERPARAMETERIVEXT) \
  X(IsFramebufferEXT, ISFRAMEBUFFEREXT) \
  X(BindFramebufferEXT, BINDFRAMEBUFFEREXT) \
  X(DeleteFramebuffersEXT, DELETEFRAMEBUFFERSEXT) \
  X(GenFramebuffersEXT, GENFRAMEBUFFERSEXT) \
  X(CheckFramebufferStatusEXT, CHECKFRAMEBUFFERSTATUSEXT) \
  X(FramebufferTexture1DEXT, FRAMEBUFFERTEXTURE1DEXT) \
  X(FramebufferTexture2DEXT, FRAMEBUFFERTEXTURE2DEXT) \
  X(FramebufferTexture3DEXT, FRAMEBUFFERTEXTURE3DEXT) \
  X(FramebufferRenderbufferEXT, FRAMEBUFFERRENDERBUFFEREXT) \
  X(GetFramebufferAttachmentParameterivEXT, GETFRAMEBUFFERATTACHMENTPARAMETERIVEXT) \
  X(GenerateMipmapEXT, GENERATEMIPMAPEXT)

// The ARB shader-object calls, which work on GLhandleARB objects. GlExtensions has no flag of its
// own for GL_ARB_shader_objects. The test offered is shader_programs_usable, which needs both
// shader flags, multitexture and at least four texture units before these are worth calling.
#define KR_GL_SHADER_OBJECT_ENTRIES(X) \
  X(DeleteObjectARB, DELETEOBJECTARB) \
  X(GetHandleARB, GETHANDLEARB) \
  X(DetachObjectARB, DETACHOBJECTARB) \
  X(CreateShaderObjectARB, CREATESHADEROBJECTARB) \
  X(ShaderSourceARB, SHADERSOURCEARB) \
  X(CompileShaderARB, COMPILESHADERARB) \
  X(CreateProgramObjectARB, CREATEPROGRAMOBJECTARB) \
  X(AttachObjectARB, ATTACHOBJECTARB) \
  X(LinkProgramARB, LINKPROGRAMARB) \
  X(UseProgramObjectARB, USEPROGRAMOBJECTARB) \
  X(ValidateProgramARB, VALIDATEPROGRAMARB) \
  X(Uniform1fARB, UNIFORM1FARB) \
  X(Uniform1iARB, UNIFORM1IARB) \
  X(Uniform2fARB, UNIFORM2FARB) \
  X(Uniform2iARB, UNIFORM2IARB) \
  X(Uniform3fARB, UNIFORM3FARB) \
  X(Uniform3iARB, UNIFORM3IARB) \
  X(Uniform4fARB, UNIFORM4FARB) \
  X(Uniform4iARB, UNIFORM4IARB) \
  X(Uniform1fvARB, UNIFORM1FVARB) \
  X(Uniform1ivARB, UNIFORM1IVARB) \
  X(Uniform2fvARB, UNIFORM2FVARB) \
  X(Uniform2ivARB, UNIFORM2IVARB) \
  X(Uniform3fvARB, UNIFORM3FVARB) \
  X(Uniform3ivARB, UNIFORM3IVARB) \
  X(Uniform4fvARB, UNIFORM4FVARB) \
  X(Uniform4ivARB, UNIFORM4IVARB) \
  X(UniformMatrix2fvARB, UNIFORMMATRIX2FVARB) \
  X(UniformMatrix3fvARB, UNIFORMMATRIX3FVARB) \
  X(UniformMatrix4fvARB, UNIFORMMATRIX4FVARB) \
  X(GetObjectParameterfvARB, GETOBJECTPARAMETERFVARB) \
  X(GetObjectParameterivARB, GETOBJECTPARAMETERIVARB) \
  X(GetInfoLogARB, GETINFOLOGARB) \
  X(GetAttachedObjectsARB, GETATTACHEDOBJECTSARB) \
  X(GetUniformLocationARB, GETUNIFORMLOCATIONARB) \
  X(GetActiveUniformARB, GETACTIVEUNIFORMARB) \
  X(GetUniformfvARB, GETUNIFORMFVARB) \
  X(GetUniformivARB, GETUNIFORMIVARB) \
  X(GetShaderSourceARB, GETSHADERSOURCEARB)

// Generic vertex attribute calls, including the normalized 4N forms, and the attribute location
// queries. Like the other lists they are looked up unconditionally, so whether a pointer is null
// says nothing about support; the vertex_shader flag does.
#define KR_GL_VERTEX_ATTRIB_ENTRIES(X) \
  X(VertexAttrib1dARB, VERTEXATTRIB1DARB) \
  X(VertexAttrib1dvARB, VERTEXATTRIB1DVARB) \
  X(VertexAttrib1fARB, VERTEXATTRIB1FARB) \
  X(VertexAttrib1fvARB, VERTEXATTRIB1FVARB) \
  X(VertexAttrib1sARB, VERTEXATTRIB1SARB) \
  X(VertexAttrib1svARB, VERTEXATTRIB1SVARB) \
  X(VertexAttrib2dARB, VERTEXATTRIB2DARB) \
  X(VertexAttrib2dvARB, VERTEXATTRIB2DVARB) \
  X(VertexAttrib2fARB, VERTEXATTRIB2FARB) \
  X(VertexAttrib2fvARB, VERTEXATTRIB2FVARB) \
  X(VertexAttrib2sARB, VERTEXATTRIB2SARB) \
  X(VertexAttrib2svARB, VERTEXATTRIB2SVARB) \
  X(VertexAttrib3dARB, VERTEXATTRIB3DARB) \
  X(VertexAttrib3dvARB, VERTEXATTRIB3DVARB) \
  X(VertexAttrib3fARB, VERTEXATTRIB3FARB) \
  X(VertexAttrib3fvARB, VERTEXATTRIB3FVARB) \
  X(VertexAttrib3sARB, VERTEXATTRIB3SARB) \
  X(VertexAttrib3svARB, VERTEXATTRIB3SVARB) \
  X(VertexAttrib4NbvARB, VERTEXATTRIB4NBVARB) \
  X(VertexAttrib4NivARB, VERTEXATTRIB4NIVARB) \
  X(VertexAttrib4NsvARB, VERTEXATTRIB4NSVARB) \
  X(VertexAttrib4NubARB, VERTEXATTRIB4NUBARB) \
  X(VertexAttrib4NubvARB, VERTEXATTRIB4NUBVARB) \
  X(VertexAttrib4NuivARB, VERTEXATTRIB4NUIVARB) \
  X(VertexAttrib4NusvARB, VERTEXATTRIB4NUSVARB) \
  X(VertexAttrib4bvARB, VERTEXATTRIB4BVARB) \
  X(VertexAttrib4dARB, VERTEXATTRIB4DARB) \
  X(VertexAttrib4dvARB, VERTEXATTRIB4DVARB) \
  X(VertexAttrib4fARB, VERTEXATTRIB4FARB) \
  X(VertexAttrib4fvARB, VERTEXATTRIB4FVARB) \
  X(VertexAttrib4ivARB, VERTEXATTRIB4IVARB) \
  X(VertexAttrib4sARB, VERTEXATTRIB4SARB) \
  X(VertexAttrib4svARB, VERTEXATTRIB4SVARB) \
  X(VertexAttrib4ubvARB, VERTEXATTRIB4UBVARB) \
  X(VertexAttrib4uivARB, VERTEXATTRIB4UIVARB) \
  X(VertexAttrib4usvARB, VERTEXATTRIB4USVARB) \
  X(VertexAttribPointerARB, VERTEXATTRIBPOINTERARB) \
  X(EnableVertexAttribArrayARB, ENABLEVERTEXATTRIBARRAYARB) \
  X(DisableVertexAttribArrayARB, DISABLEVERTEXATTRIBARRAYARB) \
  X(GetVertexAttribdvARB, GETVERTEXATTRIBDVARB) \
  X(GetVertexAttribfvARB, GETVERTEXATTRIBFVARB) \
  X(GetVertexAttribivARB, GETVERTEXATTRIBIVARB) \
  X(GetVertexAttribPointervARB, GETVERTEXATTRIBPOINTERVARB) \
  X(BindAttribLocationARB, BINDATTRIBLOCATIONARB) \
  X(GetActiveAttribARB, GETACTIVEATTRIBARB) \
  X(GetAttribLocationARB, GETATTRIBLOCATIONARB)

// The one master list. Adding X(Name, NAME) to any of the four lists above gives GlEntryPoints a
// new field and gl_load_entry_points a new lookup, with no other edit. Both spellings must follow
// glext.h: the field's type PFNGL<NAME>PROC must exist there, and the lookup asks for "gl"
// followed by Name. A typo in NAME fails to compile, while a typo in Name only changes the string
// that is looked up.
#define KR_GL_ALL_ENTRIES(X) \
  KR_GL_MULTITEXTURE_ENTRIES(X) \
  KR_GL_FRAMEBUFFER_ENTRIES(X) \
  KR_GL_SHADER_OBJECT_ENTRIES(X) \
  KR_GL_VERTEX_ATTRIB_ENTRIES(X)

// The entry points: gl_entry().UseProgramObjectARB(program) and so on.
struct GlEntryPoints {
// One expansion per entry. For example, X(ActiveTextureARB, ACTIVETEXTUREARB) becomes the field
// PFNGLACTIVETEXTUREARBPROC ActiveTextureARB = nullptr. The null default matters because
// gl_load_entry_points starts by assigning a fresh GlEntryPoints. With a null lookup, every
// pointer therefore ends up null instead of keeping values from an earlier load.
#define KR_GL_ENTRY_FIELD(name, NAME) PFNGL##NAME##PROC name = nullptr;
  // Expands all four lists in order, so the struct holds one pointer per listed name. A name
  // listed twice, even in two different lists, would declare the same field twice and not compile.
  KR_GL_ALL_ENTRIES(KR_GL_ENTRY_FIELD)
#undef KR_GL_ENTRY_FIELD
};

// Filled by gl_extensions_init; every pointer null before.
const GlEntryPoints& gl_entry();

// Looks every entry point up with the platform's GL procedure lookup.
void gl_load_entry_points(void* (*lookup)(const char* name));
