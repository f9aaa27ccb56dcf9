// JSON from outside (scenes, template objects, bundle manifests, host records, preferences) is
// parsed through here: a first pass checks depth, size, string lengths, element count and
// duplicate keys against engine::limits, so that nothing can exhaust the stack or memory when
// the tree is later copied or walked.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

struct JsonError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct JsonOptions {
  // Documents refuse repeated keys (a silent "last one wins" hides editing mistakes); host
  // records accept them, keeping the last, as the host's own JSON writer may repeat keys.
  bool rejectDuplicateKeys = true;
  std::size_t maxBytes = 0;  // 0 = limits::kJsonMaxBytes
};

// Throws JsonError whose message starts with `what` and says where and why.
nlohmann::json parseJson(std::string_view text, std::string_view what, JsonOptions options = {});

// Reads a whole file (bounded by the options' size) and parses it.
nlohmann::json readJsonFile(const std::string& path, JsonOptions options = {});

}  // namespace engine
