/*
 * Coroutine that waits twice, first for the bundle file and then for the manifest's main object,
 * and ends at the first failure with out->error set. `out` is written after the waits, so it has
 * to outlive the routine.
 */
#include "orvel/editor/EditorBundles.h"

#include "engine/bundle/Bundle.h"
#include "engine/core/Log.h"
#include "engine/core/Text.h"
#include "engine/doc/DocumentLoader.h"

namespace sticker::EditText {

engine::Routine loadBundleMain(std::string path, std::shared_ptr<engine::Bundle> bundle,
                               BundleMain* out) {
  if (!bundle) {
    std::shared_ptr<engine::BundleOpenOperation> open = engine::BundleOpenOperation::start(path);
    auto opened = engine::request(open);
    co_await opened;
    if (!open->ok()) {
      out->error = open->error();
      engine::log::error(engine::cat("WWW download had an error:", out->error, " (", path, ")"));
      co_return;
    }
    bundle = open->bundle();
  }
  // Stored before the main object is looked for, so the caller has the open bundle even when the
  // object then fails.
  out->bundle = bundle;
  if (bundle->manifest().main.empty()) {
    out->error = "the bundle has no main object";
    engine::log::error(engine::cat("WWW download had an error:", out->error, " (", path, ")"));
    co_return;
  }
  std::shared_ptr<engine::BundleObjectOperation> load =
      engine::BundleObjectOperation::start(bundle, bundle->manifest().main);
  auto loaded = engine::request(load);
  co_await loaded;
  // An operation with no error text but no object or no root counts as a failure too.
  if (!load->error().empty() || !load->object() || !load->object()->root()) {
    out->error = load->error().empty() ? "the main object is empty" : load->error();
    engine::log::error(engine::cat("WWW download had an error:", out->error, " (", path, ")"));
    co_return;
  }
  out->object = load->object();
}

}  // namespace sticker::EditText
