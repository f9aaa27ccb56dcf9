/*
 * Turns the GL error flag into an exception that names the failed step, with a bounded drain so
 * that stale errors are not blamed on the next step.
 */
#include "engine/gfx/backend/GlApi.h"

#include "engine/core/Log.h"
#include "engine/gfx/GpuContext.h"

namespace engine::gl {

std::string_view errorName(GLenum code) {
  switch (code) {
    case GL_INVALID_ENUM:
      return "invalid enum";
    case GL_INVALID_VALUE:
      return "invalid value";
    case GL_INVALID_OPERATION:
      return "invalid operation";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
      return "invalid framebuffer operation";
    case GL_OUT_OF_MEMORY:
      return "out of memory";
    default:
      return "unknown error";
  }
}

void clearErrors() {
  // Bounded: a lost context can report errors for ever.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

void check(std::string_view step) {
  const GLenum code = glGetError();
  if (code == GL_NO_ERROR) return;
  // The first code is the one reported; further flags are dropped so they do not surface at a
  // later check.
  clearErrors();
  throw GpuError(cat(step, ": GL ", errorName(code), " (0x", std::hex, code, ")"));
}

}  // namespace engine::gl
