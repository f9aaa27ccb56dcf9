/*
 * Copies object trees and checks where the copies' references and positions end up. One test
 * builds a parent and child whose components point at each other and at an object outside the
 * tree, then follows each link in the copy. The other places copies under a moved parent in three
 * ways and compares local with world positions.
 */
#include <gtest/gtest.h>

#include "engine/scene/Register.h"
#include "engine/scene/World.h"

using namespace engine;

namespace {

class Linker : public Component {
 public:
  Ref<Object> target;
  Ref<Linker> peer;
  std::vector<Ref<Object>> many;
  int value = 0;
  static void reflect(TypeBuilder<Linker>& t) {
    t.field("target", &Linker::target)
        .field("peer", &Linker::peer)
        .field("many", &Linker::many)
        .field("value", &Linker::value);
  }
};

TEST(Instantiate, RemapsReferencesInsideTheCopyAndKeepsOutsideOnes) {
  registerComponent<Linker>("Linker");
  World world;
  Object* outside = world.createObject("outside");
  Object* root = world.createObject("root");
  Object* child = world.createObject("child", root);
  auto* a = root->addComponent<Linker>();
  auto* b = child->addComponent<Linker>();
  a->target = child;
  a->peer = b;
  // One list mixes an inner and an outer object, so remapping has to be decided for each element
  // and not for the list as a whole.
  a->many = {Ref<Object>(child), Ref<Object>(outside)};
  a->value = 7;
  b->target = outside;
  // Together with a->peer this closes a cycle between the two components, which the copy must
  // reproduce among its own.
  b->peer = a;
  root->transform().setLocalPosition({1, 2, 3});

  Object* copy = world.instantiate(*root);
  ASSERT_NE(copy, root);
  Object* copyChild = copy->findChild("child");
  auto* ca = copy->getComponent<Linker>();
  auto* cb = copyChild->getComponent<Linker>();
  EXPECT_EQ(ca->target.get(), copyChild);
  EXPECT_EQ(ca->peer.get(), cb);
  EXPECT_EQ(ca->many[0].get(), copyChild);
  EXPECT_EQ(ca->many[1].get(), outside);
  EXPECT_EQ(cb->target.get(), outside);
  EXPECT_EQ(cb->peer.get(), ca);
  EXPECT_EQ(ca->value, 7);
  EXPECT_EQ(copy->transform().localPosition(), (Vec3{1, 2, 3}));
  // The original is untouched.
  EXPECT_EQ(a->target.get(), child);
}

TEST(Instantiate, UnderAParentKeepingLocalOrWorldValues) {
  registerComponent<Linker>("Linker");
  World world;
  Object* parent = world.createObject("parent");
  parent->transform().setLocalPosition({10, 0, 0});
  Object* original = world.createObject("thing");
  original->transform().setLocalPosition({1, 0, 0});
  // With false the local position is kept: it stays 1, which under a parent at 10 is 11 in the
  // world. With true, below, the world position stays 1 instead, which makes the local one -9.
  Object* local = world.instantiate(*original, parent, false);
  EXPECT_EQ(local->transform().localPosition(), (Vec3{1, 0, 0}));
  EXPECT_EQ(local->parent(), parent);
  Object* kept = world.instantiate(*original, parent, true);
  EXPECT_NEAR(kept->transform().position().x, 1.0f, 1e-5);
  // The position passed here is a world position: 5 under a parent at 10 gives a local x of 5 - 10
  // = -5.
  Object* placed = world.instantiate(*original, Vec3{5, 5, 0}, Quat{}, parent);
  EXPECT_NEAR(placed->transform().position().x, 5.0f, 1e-5);
  EXPECT_NEAR(placed->transform().localPosition().x, -5.0f, 1e-5);
}

}  // namespace
