#include "engine/effects/Lighting.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "engine/effects/Light.h"
#include "engine/render/Graphic.h"
#include "engine/render/MaterialAsset.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

std::vector<LightBase*>& lights() {
  static std::vector<LightBase*> l;
  return l;
}

// What a lit material held before lights reached it, so that it is given back when they stop.
struct Touched {
  std::weak_ptr<MaterialAsset> material;  // expired for a renderer's own material: see owner
  Ref<Renderer> owner;                    // the renderer whose own material it is
  World* world;
  Color color;
  float intensity;
  bool hadColor, hadIntensity;
};

std::map<const MaterialAsset*, Touched>& touched() {
  static std::map<const MaterialAsset*, Touched> t;
  return t;
}

// Held by the world's lighting hook: when the world goes, so do the materials it touched.
struct WorldGone {
  World* world;
  ~WorldGone() {
    for (auto it = touched().begin(); it != touched().end();)
      it = it->second.world == world ? touched().erase(it) : std::next(it);
  }
};

const char kLightingHook = 0;  // its address keys the world's hook

void ensureHook(World& world) {
  if (world.hasStageHook(&kLightingHook)) return;  // (a discarded WorldGone would clean up)
  World* w = &world;
  auto gone = std::make_shared<WorldGone>(WorldGone{w});
  world.ensureStageHook(&kLightingHook, Stage::Audio, [gone, w] { Lighting::apply(*w); });
}

}  // namespace

void Lighting::add(LightBase& light) {
  auto& l = lights();
  if (std::find(l.begin(), l.end(), &light) == l.end()) l.push_back(&light);
  if (World* w = light.world()) ensureHook(*w);
}

void Lighting::remove(LightBase& light) {
  auto& l = lights();
  l.erase(std::remove(l.begin(), l.end(), &light), l.end());
}

void Lighting::apply(World& world) {
  // Runs every frame while a light exists: the scratch lists keep their capacity so that a
  // steady scene allocates nothing here.
  thread_local std::vector<LightBase*> active;
  active.clear();
  for (LightBase* l : lights())
    if (l->world() == &world && l->isActiveAndEnabled()) active.push_back(l);

  // Each lit material takes the light at its brightest user: a material shared by several
  // objects cannot be lit differently for each of them.
  struct Sum {
    const MaterialAsset* key = nullptr;
    std::shared_ptr<MaterialAsset> material;
    Renderer* owner = nullptr;
    Color light{0, 0, 0, 1};
    bool reached = false;
  };
  thread_local std::vector<Sum> sums;
  sums.clear();
  auto sumOf = [&](const MaterialAsset* key) -> Sum* {
    for (Sum& s : sums)
      if (s.key == key) return &s;
    return nullptr;
  };
  auto visit = [&](const std::shared_ptr<MaterialAsset>& m, const Object& o, Renderer* owner) {
    if (!m || m->shader != ShaderKind::Light) return;
    Sum* s = sumOf(m.get());
    if (!s) s = &sums.emplace_back(Sum{m.get()});
    s->material = m;
    s->owner = owner;
    Color c{0, 0, 0, 1};
    bool reached = false;
    const Vec3 at = o.transform().position();
    for (LightBase* l : active) {
      if (!l->reachesLayer(o.layer())) continue;
      const Color add = l->contributionAt(at);
      c.r += add.r, c.g += add.g, c.b += add.b;
      reached = true;
    }
    if (!reached) return;
    s->reached = true;
    if (c.r + c.g + c.b > s->light.r + s->light.g + s->light.b) s->light = c;
  };
  if (!active.empty()) {
    thread_local std::vector<Graphic*> graphics;
    thread_local std::vector<Renderer*> renderers;
    world.findObjectsOfType<Graphic>(graphics);
    world.findObjectsOfType<Renderer>(renderers);
    for (Graphic* g : graphics) visit(g->material, g->object(), nullptr);
    for (Renderer* r : renderers) {
      if (r->hasOwnMaterial()) {
        // The own copy is owned by the renderer; borrow it without taking ownership.
        visit(std::shared_ptr<MaterialAsset>(std::shared_ptr<void>(), &r->material()), r->object(),
              r);
      } else {
        visit(r->sharedMaterial, r->object(), nullptr);
      }
    }
  }

  auto& t = touched();
  for (Sum& s : sums) {
    if (!s.reached) continue;
    const MaterialAsset* key = s.key;
    MaterialAsset& m = *s.material;
    // A record left by a freed material whose address came back belongs to that one.
    if (auto found = t.find(key); found != t.end()) {
      const bool same = s.owner ? found->second.owner.get() == s.owner
                                : found->second.material.lock() == s.material;
      if (!same) t.erase(found);
    }
    if (!t.count(key)) {
      Touched rec{s.material,
                  Ref<Renderer>(s.owner),
                  &world,
                  m.color(Material::kLightColor),
                  m.value(Material::kLightIntensity, 1),
                  m.colors.count(std::string(Material::kLightColor)) > 0,
                  m.floats.count(std::string(Material::kLightIntensity)) > 0};
      t.emplace(key, rec);
    }
    m.setColor(Material::kLightColor, s.light);
    m.setFloat(Material::kLightIntensity, 1);
  }
  // Materials no light reaches any more get their own values back.
  for (auto it = t.begin(); it != t.end();) {
    const Sum* sum = sumOf(it->first);
    const bool lit = sum && sum->reached;
    if (it->second.world != &world || lit) {
      ++it;
      continue;
    }
    MaterialAsset* m = nullptr;
    std::shared_ptr<MaterialAsset> held = it->second.material.lock();
    if (held)
      m = held.get();
    else if (Renderer* r = it->second.owner.get();
             r && r->hasOwnMaterial() && &r->material() == it->first)
      m = &r->material();
    if (m) {
      if (it->second.hadColor)
        m->setColor(Material::kLightColor, it->second.color);
      else
        m->colors.erase(std::string(Material::kLightColor));
      if (it->second.hadIntensity)
        m->setFloat(Material::kLightIntensity, it->second.intensity);
      else
        m->floats.erase(std::string(Material::kLightIntensity));
    }
    it = t.erase(it);
  }
}

}  // namespace engine
