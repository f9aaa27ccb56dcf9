// A world with touches, the event system and the UI and render types registered; pointer
// helpers that feed touches the way the window or a script does, one frame per event.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/input/TouchInput.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Screen.h"
#include "engine/scene/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiTypes.h"

namespace engine::test {

struct UiFixture : ::testing::Test {
  UiFixture() {
    registerRenderTypes();
    registerUiTypes();
    Screen::setSize(720, 1280);
  }
  World world;
  TouchInput touches{world};
  EventSystem events{world};

  void press(Vec2 p, int id = 1) {
    touches.feed(id, TouchPhase::Began, p);
    world.step();
  }
  void move(Vec2 p, int id = 1) {
    touches.feed(id, TouchPhase::Moved, p);
    world.step();
  }
  void release(Vec2 p, int id = 1) {
    touches.feed(id, TouchPhase::Ended, p);
    world.step();
  }
  // Down and up in one frame.
  void tap(Vec2 p) {
    touches.feed(1, TouchPhase::Began, p);
    touches.feed(1, TouchPhase::Ended, p);
    world.step();
  }
  // Down, `steps` moves along a line, up: one frame each.
  void drag(Vec2 from, Vec2 to, int steps = 5) {
    press(from);
    for (int i = 1; i <= steps; ++i) move(from + (to - from) * (float(i) / steps));
    release(to);
  }
};

}  // namespace engine::test

#include "engine/render/Canvas.h"
#include "engine/render/UiImage.h"

namespace engine::test {

// An overlay canvas without a scaler: canvas units are pixels, (0, 0) is the screen centre.
inline Object* makeCanvas(World& world, const char* name = "Canvas", int sortingOrder = 0) {
  Object* o = world.createObject(name);
  o->transform().setRect(true);
  o->addComponent<Canvas>()->sortingOrder = sortingOrder;
  return o;
}

// A rect object with an image, centred on `pos` (parent units) unless anchors are changed.
inline Object* makeImage(World& world, Object* parent, const char* name, Vec2 pos, Vec2 size) {
  Object* o = world.createObject(name, parent);
  o->transform().setAnchoredPosition(pos);
  o->transform().setSizeDelta(size);
  o->addComponent<UiImage>();
  return o;
}

// The screen pixel of a canvas-unit point of a scale-1 canvas.
inline Vec2 px(Vec2 canvasPoint) { return canvasPoint + Vec2{360, 640}; }

}  // namespace engine::test
