// Private to engine/gfx: the platform side of a GpuContext. A backend makes a GLES 3.0 context
// current; all drawing then goes through the same GL code, whichever backend made it.
#pragma once

#include <memory>
#include <string>

namespace engine {

struct HeadlessOptions;
struct WindowOptions;

// A second context in the share group of a backend's (textures, buffers and sync objects are
// common to both), for one worker thread: made current there, released there before it ends.
class SharedContextBackend {
 public:
  virtual ~SharedContextBackend() = default;
  virtual void makeCurrent() = 0;
  virtual void release() = 0;
};

class ContextBackend {
 public:
  virtual ~ContextBackend() = default;
  virtual void makeCurrent() = 0;
  // Shows the default framebuffer; headless backends have none and do nothing.
  virtual void swap() = 0;
  virtual bool hasWindow() const = 0;
  // Size of the default framebuffer in pixels; headless: zero.
  virtual void drawableSize(int& width, int& height) const = 0;
  // "EGL surfaceless", "EGL pbuffer", "SDL window": for logs and tests.
  virtual std::string description() const = 0;
  // An EGL backend's display and context (EGLDisplay, EGLContext), for hosts that share it;
  // false for other backends.
  virtual bool eglHandles(void*& /*display*/, void*& /*context*/) const { return false; }
  // Null where the platform cannot make one (the window). Throws GpuError when it fails.
  virtual std::unique_ptr<SharedContextBackend> createShared() { return nullptr; }
};

// Both throw GpuError with the reason when no context can be made.
std::unique_ptr<ContextBackend> createEglBackend(const HeadlessOptions& options);
std::unique_ptr<ContextBackend> createSdlBackend(const WindowOptions& options);

}  // namespace engine
