// Private to engine/gfx: the GLES 3.0 API and the error checks every GL source file shares.
#pragma once

#include <GLES3/gl3.h>

#include <string_view>

namespace engine::gl {

// Throws GpuError naming the step when GL reports an error (out of memory, a bad size).
void check(std::string_view step);
// Drops any error left by someone else, so check() reports only the step that follows.
void clearErrors();
std::string_view errorName(GLenum code);

}  // namespace engine::gl
