/*
 * Parses JSON text or files under limits on bytes, depth, values and string length. parseJson runs
 * over the text twice: LimitChecker first receives parser events and stops at the first breach
 * without building anything, then an ordinary parse builds the tree. readJsonFile applies the byte
 * limit before it loads the file, then hands the text to parseJson. Failures of either pass come
 * out as JsonError, starting with the name the caller gave.
 */
#include "engine/doc/Json.h"

#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "engine/core/Limits.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

using json = nlohmann::json;

// Checks limits only; the tree is built by a second, ordinary parse once this one passes.
class LimitChecker : public nlohmann::json_sax<json> {
 public:
  explicit LimitChecker(bool rejectDuplicates) : rejectDuplicates_(rejectDuplicates) {}
  std::string failure;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t& s) override { return checkString(s) && value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override {
    keys_.emplace_back();
    return open();
  }
  // Compares with the innermost open object only: {"a":{"x":1},"b":{"x":2}} passes, while
  // {"x":1,"x":2} is refused. The tree could keep just one of the two values.
  bool key(string_t& k) override {
    if (!checkString(k)) return false;
    if (rejectDuplicates_ && !keys_.back().insert(k).second) {
      failure = "duplicate key '" + k + "'";
      return false;
    }
    return true;
  }
  bool end_object() override {
    keys_.pop_back();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    std::string msg = ex.what();
    // nlohmann's messages start with "[json.exception.parse_error.101] parse error at ...".
    auto at = msg.find("] ");
    if (at != std::string::npos) msg = msg.substr(at + 2);
    failure = msg + " (byte " + std::to_string(position) + ")";
    return false;
  }

 private:
  // Containers count as well, through open(), but keys do not: [1,[2]] makes four values.
  // Returning false stops the parser, with failure holding the reason.
  bool value() {
    if (++elements_ > limits::kJsonMaxElements) {
      failure = "more than " + std::to_string(limits::kJsonMaxElements) + " values";
      return false;
    }
    return true;
  }
  bool open() {
    if (++depth_ > limits::kJsonMaxDepth) {
      failure = "nested deeper than " + std::to_string(limits::kJsonMaxDepth) + " levels";
      return false;
    }
    return value();
  }
  bool checkString(const std::string& s) {
    if (s.size() > limits::kJsonMaxStringBytes) {
      failure = "a string is longer than " + std::to_string(limits::kJsonMaxStringBytes) + " bytes";
      return false;
    }
    return true;
  }
  bool rejectDuplicates_;
  std::size_t depth_ = 0, elements_ = 0;
  std::vector<std::set<std::string>> keys_;
};

}  // namespace

json parseJson(std::string_view text, std::string_view what, JsonOptions options) {
  std::size_t maxBytes = options.maxBytes ? options.maxBytes : limits::kJsonMaxBytes;
  if (text.size() > maxBytes) throw JsonError(cat(what, ": larger than ", maxBytes, " bytes"));
  LimitChecker checker(options.rejectDuplicateKeys);
  // Strict mode refuses text after the value, and comments are not accepted. These match the
  // defaults of json::parse below, so both passes accept the same grammar.
  bool ok = json::sax_parse(text.begin(), text.end(), &checker,
                            nlohmann::detail::input_format_t::json, true, false);
  if (!ok)
    throw JsonError(cat(what, ": ", checker.failure.empty() ? "not valid JSON" : checker.failure));
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    throw JsonError(cat(what, ": ", e.what()));
  }
}

json readJsonFile(const std::string& path, JsonOptions options) {
  // A maxBytes of zero selects the built-in limit, not an unlimited size.
  std::size_t maxBytes = options.maxBytes ? options.maxBytes : limits::kJsonMaxBytes;
  // Binary mode keeps newlines untranslated, so the size found by seeking matches the bytes read.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw JsonError(cat(path, ": cannot be opened"));
  in.seekg(0, std::ios::end);
  auto size = static_cast<std::size_t>(in.tellg());
  if (size > maxBytes) throw JsonError(cat(path, ": larger than ", maxBytes, " bytes"));
  in.seekg(0);
  std::string text(size, '\0');
  in.read(text.data(), static_cast<std::streamsize>(size));
  // Also catches a file that became shorter after it was measured, since a short read sets the
  // fail state.
  if (!in) throw JsonError(cat(path, ": read failed"));
  return parseJson(text, path, options);
}

}  // namespace engine
