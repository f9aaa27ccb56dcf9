// orvel-digest: prints one line per result that must be the same on every processor the core
// runs on, as "name digest detail". scripts/test-aarch64.sh runs it natively and under emulation
// and compares the lines; docs/platform.md lists what differs and why.
//
//   orvel-digest particles
//   orvel-digest spectrum SONG...
//   orvel-digest documents ASSETS DIR... every document (*.json with "objects") under each folder;
//                                        a bundle folder's own entries are its assets, else ASSETS
//   orvel-digest records
//   orvel-digest glyphs                   the distance-field atlas of a line of Latin text
//   orvel-digest compare DIR DIR          how far apart two ORVEL_DIGEST_DUMP folders are
//
// Digests are over the bits of the values (float bit patterns, not printed decimals), so a
// difference in the last place shows.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Log.h"
extern "C" {
#include <libavutil/cpu.h>
}
#include "engine/doc/AssetSource.h"
#include "engine/doc/DocumentLoader.h"
#include "engine/doc/Json.h"
#include "engine/media/AudioClipAsset.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/particles/ParticleSimulation.h"
#include "engine/scene/Reflect.h"
#include "engine/scene/World.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/NotoFonts.h"
#include "orvel/app/Core.h"
#include "orvel/core/HostRecords.h"

namespace fs = std::filesystem;

namespace {

// 64-bit FNV-1a: small, endian-independent over a byte stream, enough to tell results apart.
class Digest {
 public:
  void bytes(const void* p, std::size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h_ = (h_ ^ b[i]) * 0x100000001b3ull;
  }
  // Values go in as little-endian bit patterns, so the digest does not depend on byte order.
  void u64(std::uint64_t v) {
    unsigned char b[8];
    for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
    bytes(b, 8);
  }
  void f32(float v) {
    u64(std::bit_cast<std::uint32_t>(v));
    if (keep_) floats_.push_back(v);
  }
  // With ORVEL_DIGEST_DUMP=DIR the float values are also written to DIR/NAME.f32, for
  // `orvel-digest compare` to say how far two runs are apart when their digests differ.
  void keepFloats() { keep_ = std::getenv("ORVEL_DIGEST_DUMP") != nullptr; }
  const std::vector<float>& floats() const { return floats_; }
  void f64(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
  void str(const std::string& s) {
    u64(s.size());
    bytes(s.data(), s.size());
  }
  std::string hex() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h_));
    return buf;
  }

 private:
  std::uint64_t h_ = 0xcbf29ce484222325ull;
  bool keep_ = false;
  std::vector<float> floats_;
};

void print(const std::string& name, const Digest& d, const std::string& detail) {
  std::cout << name << " " << d.hex() << " " << detail << "\n";
  if (const char* dir = std::getenv("ORVEL_DIGEST_DUMP"); dir && !d.floats().empty()) {
    fs::create_directories(dir);
    std::ofstream out(fs::path(dir) / (name + ".f32"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(d.floats().data()),
              static_cast<std::streamsize>(d.floats().size() * sizeof(float)));
  }
}

// The one documented tolerance (docs/platform.md): FFmpeg's FFT runs hand-written SIMD code
// chosen for the processor, so spectrum values agree only to rounding. They are magnitudes of
// at most about 1 (times the gain in the synchronizers); 1e-6 is far above the 3e-8 measured
// and far below any threshold step.
double toleranceFor(const std::string& name) { return name.rfind("spectrum.", 0) == 0 ? 1e-6 : 0; }

// How far apart two dumps of the same results are: per file, how many values differ, the
// largest difference and the largest in units of the last place, and whether that is within
// the result's tolerance. Exit status 1 when any is not.
int compare(const std::vector<std::string>& dirs) {
  if (dirs.size() != 2) {
    std::cerr << "orvel-digest: compare takes two folders\n";
    return 2;
  }
  auto load = [](const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::vector<float> v(fs::file_size(f) / sizeof(float));
    in.read(reinterpret_cast<char*>(v.data()),
            static_cast<std::streamsize>(v.size() * sizeof(float)));
    return v;
  };
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dirs[0]))
    if (e.path().extension() == ".f32" && fs::exists(fs::path(dirs[1]) / e.path().filename()))
      files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int status = 0;
  for (const fs::path& f : files) {
    std::vector<float> a = load(f), b = load(fs::path(dirs[1]) / f.filename());
    std::size_t differ = 0;
    double maxAbs = 0, maxRel = 0;
    std::int64_t maxUlp = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
      if (std::bit_cast<std::uint32_t>(a[i]) == std::bit_cast<std::uint32_t>(b[i])) continue;
      ++differ;
      const double d = std::fabs(double(a[i]) - double(b[i]));
      maxAbs = std::max(maxAbs, d);
      maxRel = std::max(maxRel, d / std::max(std::fabs(double(a[i])), 1e-30));
      const auto ia = std::bit_cast<std::int32_t>(a[i]), ib = std::bit_cast<std::int32_t>(b[i]);
      if ((ia < 0) == (ib < 0))
        maxUlp = std::max<std::int64_t>(maxUlp, std::abs(std::int64_t(ia) - ib));
    }
    const std::string name = f.stem().string();
    const bool within = a.size() == b.size() && maxAbs <= toleranceFor(name);
    if (!within) status = 1;
    std::cout << name << ": " << differ << " of " << a.size() << " values differ"
              << (a.size() != b.size() ? " (lengths differ)" : "")
              << engine::cat(", largest by ", maxAbs, " (relative ", maxRel, ", ", maxUlp,
                             " ulp), ")
              << (within ? "within" : "beyond")
              << engine::cat(" the tolerance of ", toleranceFor(name)) << "\n";
  }
  return status;
}

void vec3(Digest& d, const engine::Vec3& v) {
  d.f32(v.x);
  d.f32(v.y);
  d.f32(v.z);
}

// A system with every module that does arithmetic on: cone and sphere shapes, gravity, noise
// that scrolls, size and colour over lifetime, world space under a moving emitter; stepped at 30
// frames per second for 10 s. One digest of every particle after every step, one of the quads.
int particles() {
  for (engine::ShapeType shape : {engine::ShapeType::Cone, engine::ShapeType::Sphere}) {
    engine::ParticleSettings s;
    s.main.startSpeed = {1, 4};
    s.main.startSize = {0.1f, 0.5f};
    s.main.startLifetime = {1, 3};
    s.main.startColor = {1, 0.6f, 0.2f, 1};
    s.main.gravityModifier = 0.3f;
    s.main.simulationSpace = engine::SimulationSpace::World;
    s.shape.shape = shape;
    s.shape.angle = 35;
    s.shape.radius = 0.5f;
    s.noise.enabled = true;
    s.noise.strength = 0.7f;
    s.noise.frequency = 0.8f;
    s.noise.scrollSpeed = 0.4f;
    s.emission.rateOverTime = 50;
    s.emission.bursts = {{0.1f, 20, 4, 0.3f}};
    s.sizeOverLifetime.enabled = true;
    s.sizeOverLifetime.size = engine::AnimationCurve::linear(0, 1, 1, 0.2f);
    s.colorOverLifetime.enabled = true;
    s.colorOverLifetime.color.keys = {
        {0, {1, 1, 1, 1}}, {0.7f, {0.2f, 0.4f, 1, 0.8f}}, {1, {0, 0, 1, 0}}};

    engine::ParticleSimulation sim;
    sim.play(1234);
    Digest state, quads;
    state.keepFloats();
    quads.keepFloats();
    engine::BillboardView view;
    view.orthographic = false;
    view.cameraPosition = {0, 1, -8};
    view.viewHeight = 0.83f;
    std::size_t peak = 0;
    for (int i = 0; i < 300; ++i) {
      const float t = static_cast<float>(i) / 30;
      engine::Mat4 emitter =
          engine::Mat4::trs({std::sin(t), 0.5f * t, 0}, engine::Quat{}, {1, 1, 1});
      sim.step(s, 1.0 / 30, emitter);
      for (const engine::Particle& p : sim.particles()) {
        vec3(state, p.position);
        vec3(state, p.velocity);
        state.f32(p.age);
        state.f32(p.lifetime);
        state.f32(p.startSize);
        state.f32(p.startColor.r);
      }
      peak = std::max(peak, sim.particleCount());
      if (i % 30 == 29) {
        engine::DrawList list;
        sim.buildBillboards(s, list, view, emitter, {1, 1, 1, 1});
        for (const engine::Vertex& v : list.vertices()) {
          vec3(quads, v.position);
          quads.f32(v.uv.x);
          quads.f32(v.uv.y);
          quads.bytes(&v.color, sizeof v.color);
        }
      }
    }
    const std::string name = shape == engine::ShapeType::Cone ? "cone" : "sphere";
    print("particles." + name, state,
          engine::cat(sim.emittedCount(), " emitted, peak ", peak, ", last ", sim.particleCount()));
    print("particles." + name + ".quads", quads, "10 frames of billboards");
  }
  return 0;
}

// The song decoded as the player has it, then every bin of every frame's spectrum of a 30
// frames per second headless run (what the synchronizers read).
int spectrum(const std::vector<std::string>& songs) {
  int status = 0;
  for (const std::string& path : songs) {
    const std::string name = fs::path(path).filename().string();
    std::string error;
    auto clip = engine::AudioClipAsset::decode(path, error);
    if (!error.empty()) {
      std::cerr << "orvel-digest: " << error << "\n";
      status = 1;
      continue;
    }
    engine::World world;
    world.clock().setFixedStep(1.0 / 30);
    engine::AudioSystem audio(world);
    auto* source = world.createObject("Song")->addComponent<engine::AudioSource>();
    source->setClip(clip);
    source->play();
    std::array<float, engine::AudioSource::kSpectrumBins> bins{};
    Digest d;
    d.keepFloats();
    float peak = 0;
    std::uint64_t frames = 0;
    for (; source->isPlaying(); ++frames) {
      world.step();
      source->spectrum(bins);
      for (float b : bins) {
        d.f32(b);
        peak = std::max(peak, b);
      }
    }
    print("spectrum." + name, d, engine::cat(frames, " frames, peak ", peak));
  }
  return status;
}

// A built tree written back as a document: names, flags, transforms and every component's
// fields through reflection; objects and components carry their entity index as id, so
// references written as {"ref": index} resolve when the result is read again.
nlohmann::json writeObject(const engine::Object& o) {
  nlohmann::json j;
  j["id"] = o.entityId().index;
  j["name"] = o.name();
  j["active"] = o.activeSelf();
  j["layer"] = o.layer();
  const engine::Transform& t = o.transform();
  const engine::Vec3 s = t.localScale();
  const engine::Quat q = t.localRotation();
  j["transform"] = {{"rotation", {q.x, q.y, q.z, q.w}}, {"scale", {s.x, s.y, s.z}}};
  auto v2 = [](engine::Vec2 v) { return nlohmann::json{v.x, v.y}; };
  if (t.isRect()) {  // the position follows from the layout
    j["rect"] = {{"anchorMin", v2(t.anchorMin())},
                 {"anchorMax", v2(t.anchorMax())},
                 {"pivot", v2(t.pivot())},
                 {"sizeDelta", v2(t.sizeDelta())},
                 {"anchoredPosition", v2(t.anchoredPosition())}};
  } else {
    const engine::Vec3 p = t.localPosition();
    j["transform"]["position"] = {p.x, p.y, p.z};
  }
  nlohmann::json components = nlohmann::json::array();
  for (std::size_t i = 0; i < o.componentCount(); ++i) {
    const engine::Component* c = o.component(i);
    const engine::TypeInfo* info = engine::TypeRegistry::global().find(std::type_index(typeid(*c)));
    if (!info) continue;
    components.push_back({{"id", c->entityId().index},
                          {"type", info->name},
                          {"fields", engine::writeRecordFields(*info, c)}});
  }
  j["components"] = components;
  nlohmann::json children = nlohmann::json::array();
  for (std::size_t i = 0; i < o.childCount(); ++i) children.push_back(writeObject(*o.child(i)));
  j["children"] = children;
  return j;
}

// Each document is built, written back, built again from what was written and written again;
// the digest is of the second writing. The two writings differing is a failed round trip.
int documents(const std::vector<std::string>& args) {
  if (args.size() < 2) {
    std::cerr << "orvel-digest: documents takes ASSETS DIR...\n";
    return 2;
  }
  orvel::Core::registerTypes();
  int status = 0;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& dir = args[i];
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && e.path().extension() == ".json" &&
          e.path().filename() != "manifest.json")
        files.push_back(e.path());
    std::sort(files.begin(), files.end());
    Digest d;
    int built = 0;
    std::string refused;
    for (const fs::path& file : files) {
      const std::string rel = fs::relative(file, dir).generic_string();
      try {
        nlohmann::json doc = engine::readJsonFile(file.string());
        if (!doc.is_object() || !doc.contains("objects")) continue;  // a bundle's other entries
        fs::path root = args[0];
        for (fs::path p = file.parent_path(); fs::path(dir) != p && p.has_relative_path();
             p = p.parent_path())
          if (fs::exists(p / "manifest.json")) root = p;
        engine::DirectoryAssetSource assets(root);
        auto write = [&](const std::vector<std::unique_ptr<engine::Object>>& roots) {
          nlohmann::json out = {{"version", 1}, {"objects", nlohmann::json::array()}};
          for (const auto& r : roots) out["objects"].push_back(writeObject(*r));
          return out;
        };
        nlohmann::json once = write(engine::DocumentLoader::build(doc, rel, &assets));
        nlohmann::json twice =
            write(engine::DocumentLoader::build(once, rel + " (written back)", &assets));
        d.str(rel);
        d.str(engine::cat(twice["objects"].size()));
        // Entity indices are process-wide and differ between the two builds: compared and
        // digested with ids and reference targets left out.
        auto strip = [](nlohmann::json j) {
          std::function<void(nlohmann::json&)> go = [&](nlohmann::json& o) {
            if (o.is_object()) {
              o.erase("id");
              if (o.contains("ref")) o["ref"] = 0;
              for (auto& [k, v] : o.items()) go(v);
            } else if (o.is_array()) {
              for (auto& v : o) go(v);
            }
          };
          go(j);
          return j.dump();
        };
        if (strip(once) != strip(twice)) {
          std::cerr << "orvel-digest: " << rel << ": written back, it reads as a different tree\n";
          status = 1;
        }
        d.str(strip(twice));
        ++built;
      } catch (const std::exception& e) {
        // A document this build refuses is part of the result: the refusal must match too.
        d.str(rel);
        d.str(e.what());
        refused += " " + rel;
        if (std::getenv("ORVEL_DIGEST_VERBOSE")) std::cerr << rel << ": " << e.what() << "\n";
      }
    }
    std::string name = fs::path(dir).lexically_normal().generic_string();
    std::replace(name.begin(), name.end(), '/', '.');
    print("documents." + name, d,
          engine::cat(built, " built", refused.empty() ? "" : ", refused:" + refused));
  }
  return status;
}

// Glyphs rendered by FreeType and turned into distance fields, plain and with faux bold and
// italic: the atlas bytes the text shaders sample.
int glyphs() {
  auto where = engine::NotoFonts().find(engine::TextScript::Latin);
  if (!where) {
    std::cerr << "orvel-digest: no Latin Noto font\n";
    return 1;
  }
  auto font = engine::Font::fromFile(where->path, where->faceIndex);
  engine::GlyphAtlas atlas;
  const std::u32string text = U"Glow Hamburgefonstiv 0123456789 &@%";
  for (float size : {24.0f, 64.0f})
    for (engine::GlyphSynthesis syn :
         {engine::GlyphSynthesis{}, engine::GlyphSynthesis{true, true}})
      for (char32_t c : text) atlas.glyph(*font, font->glyphIndex(c), size, syn);
  Digest d;
  d.bytes(atlas.pixels().data(), atlas.pixels().size());
  print("glyphs.latin", d,
        engine::cat(atlas.glyphCount(), " glyphs, ", atlas.width(), "x", atlas.height()));
  return 0;
}

// The host's records parsed and written again (what the app sends with every load).
int records() {
  const char* userData =
      R"({"ParticleBundlePath":"/data/user/0/app/files/p.bundle","PrefabName":"Pulse",
    "SongPath":"/storage/emulated/0/Music/song.m4a","AudioStartTime":"12.5","AudioEndTime":"42.25",
    "CurrentSize":"2","IsVideo":"0"})";
  std::string error;
  auto r = orvel::parseUserData(userData, &error);
  if (!r) {
    std::cerr << "orvel-digest: " << error << "\n";
    return 1;
  }
  Digest d;
  const std::string once = orvel::toJson(*r);
  auto again = orvel::parseUserData(once, &error);
  if (!again || orvel::toJson(*again) != once) {
    std::cerr << "orvel-digest: UserData written back reads differently\n";
    return 1;
  }
  d.str(once);
  print("records.UserData", d, engine::cat(once.size(), " bytes"));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  engine::log::setMinimumLevel(engine::LogLevel::Error);
  // FFmpeg's portable C code instead of its processor-specific SIMD, to tell the two apart
  // when a result differs between processors.
  if (std::getenv("ORVEL_DIGEST_NO_SIMD")) av_force_cpu_flags(0);
  if (argc < 2) {
    std::cerr << "usage: orvel-digest particles | spectrum SONG... | documents ASSETS DIR... | "
                 "records | glyphs | compare DIR DIR\n";
    return 2;
  }
  const std::string what = argv[1];
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (what == "particles") return particles();
  if (what == "spectrum") return spectrum(rest);
  if (what == "documents") return documents(rest);
  if (what == "records") return records();
  if (what == "glyphs") return glyphs();
  if (what == "compare") return compare(rest);
  std::cerr << "orvel-digest: unknown " << what << "\n";
  return 2;
}
