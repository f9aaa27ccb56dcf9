/*
 * Checks that ZipReader refuses each kind of broken archive with the right ArchiveProblem, and
 * that it lists and reads sound ones correctly. Most broken archives start from the same
 * five-entry archive, with one name, field or stretch of bytes changed, so that a single fault is
 * present. A table pairs each of them with the expected problem and a piece of the message, and
 * one loop runs them all. The remaining tests cover name cleaning, 64-bit end records, limits,
 * files on disk and reads from several threads.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "engine/archive/ArchiveError.h"
#include "engine/archive/ZipReader.h"
#include "engine/core/Limits.h"
#include "tests/engine/archive/ZipFixtures.h"

namespace engine {
namespace {

using test::bytesOf;
using test::Field;
using test::FixtureEntry;
using test::makeZip;
using test::patchField;
using test::renameRaw;

// Varied text that deflates to a few kilobytes, well under any ratio limit.
std::string prose(std::size_t bytes) {
  std::string out;
  // The fixed seed makes the text depend on the length alone, so a test can call this again to get
  // the expected content instead of keeping a copy.
  unsigned x = 12345;
  while (out.size() < bytes) {
    x = x * 1103515245u + 12345u;
    out += static_cast<char>('a' + (x >> 16) % 26);
    if ((x >> 8) % 7 == 0) out += ' ';
  }
  // A round can add a letter and a space, which may overshoot the length by one.
  out.resize(bytes);
  return out;
}

// The names matter to the cases below: "other.txt" and "image.png" both have 9 bytes, as has
// "./pad.txt", so one can be renamed to collide with another. The image is stored, not deflated,
// so its two sizes start out equal.
std::vector<std::uint8_t> goodZip() {
  return makeZip({{"manifest.json", R"({"kind":"particle"})"},
                  {"text.txt", prose(20000)},
                  {"image.png", std::string(300, '\x89'), false},
                  {"other.txt", "b"},
                  {"pad.txt", "c"}});
}

struct BadCase {
  const char* label;
  // Called inside the test loop, so each archive is built under its own label and inside the try
  // block.
  std::function<std::vector<std::uint8_t>()> make;
  ArchiveProblem problem;
  std::string mention;    // must appear in the message
  std::string readEntry;  // refused only when this entry is read; empty: refused on open
};

std::vector<BadCase> badCases() {
  // Renames "other.txt" (9 bytes) to a name of the same length.
  auto named = [](std::string to) {
    // Captured by copy, because the function runs after badCases has returned.
    return [to] {
      auto zip = goodZip();
      renameRaw(zip, "other.txt", to);
      return zip;
    };
  };
  auto patched = [](std::string entry, Field field, std::uint32_t value) {
    return [entry, field, value] {
      auto zip = goodZip();
      // Changes what the headers declare and leaves the data alone, so the reader sees a
      // contradiction or an unsupported feature.
      patchField(zip, entry, field, value);
      return zip;
    };
  };
  // The real checksum is needed so that flipping one bit of it, as the CRC case does, is certain
  // to give a wrong one.
  const std::uint32_t crc = test::readField(goodZip(), "text.txt", Field::Crc);
  return {
      {"parent", named("../x.json"), ArchiveProblem::UnsafeName, "../x.json", ""},
      {"parent inside", named("a/../b.js"), ArchiveProblem::UnsafeName, "a/../b.js", ""},
      {"absolute", named("/abs.json"), ArchiveProblem::UnsafeName, "/abs.json", ""},
      {"drive", named("C:abs.txt"), ArchiveProblem::UnsafeName, "C:abs.txt", ""},
      {"backslash", named("a\\bc.json"), ArchiveProblem::UnsafeName, "a\\\\bc.json", ""},
      {"nul", named(std::string("a\0b.json", 8) + "x"), ArchiveProblem::UnsafeName, "a\\x00b.jsonx",
       ""},
      {"control", named("a\nb.jsonx"), ArchiveProblem::UnsafeName, "a\\x0ab.jsonx", ""},
      {"not utf-8",
       named("a\xff"
             "b.jsonx"),
       ArchiveProblem::UnsafeName, "a\\xffb.jsonx", ""},
      {"only dots", named("././././."), ArchiveProblem::UnsafeName, "empty name", ""},
      {"duplicate", named("image.png"), ArchiveProblem::DuplicateName, "\"image.png\": same name",
       ""},
      {"duplicate after ./", named("./pad.txt"), ArchiveProblem::DuplicateName,
       "\"pad.txt\": same name as entry \"./pad.txt\"", ""},
      {"local header names another file",
       [] {
         auto zip = goodZip();
         // The central record still says "other.txt", so the two headers of one entry disagree.
         renameRaw(zip, "other.txt", "../evil.x", /*localOnly=*/true);
         return zip;
       },
       ArchiveProblem::Corrupt, "inconsistent", ""},
      {"too many entries",
       [] {
         std::vector<FixtureEntry> many;
         // The <= makes one entry more than the limit, the smallest count that must be refused.
         // The expected "10001 entries" ties the limit to 10000.
         for (std::size_t i = 0; i <= limits::kArchiveMaxEntries; ++i) {
           many.push_back({std::to_string(i), "", false});
         }
         return makeZip(many);
       },
       ArchiveProblem::TooManyEntries, "10001 entries", ""},
      {"64-bit end record declaring too many entries",
       [] { return test::withZip64End(goodZip(), limits::kArchiveMaxEntries + 1); },
       ArchiveProblem::TooManyEntries, "10001 entries", ""},
      {"declared size over the limit", patched("text.txt", Field::Size, 300u << 20),
       ArchiveProblem::EntryTooLarge, "text.txt", ""},
      {"deflate bomb",
       [] {
         // 4 MiB of one repeated character deflates to a few kilobytes, close to the best ratio
         // deflate can reach.
         return makeZip({{"bomb.json", std::string(4u << 20, ' ')}});
       },
       ArchiveProblem::CompressionRatio, "bomb.json", ""},
      {"total over the limit",
       [] {
         // Five entries declaring 210 MiB each, with enough real deflated data behind each to
         // stay within the ratio: only their sum is over the limit.
         std::vector<FixtureEntry> parts;
         // The first four entries declare 840 MiB together and the fifth brings the sum to 1050
         // MiB, so the message must name part4.
         for (int i = 0; i < 5; ++i) parts.push_back({"part" + std::to_string(i), prose(2500000)});
         auto zip = makeZip(parts);
         for (int i = 0; i < 5; ++i)
           patchField(zip, "part" + std::to_string(i), Field::Size, 210u << 20);
         return zip;
       },
       ArchiveProblem::TotalTooLarge, "part4", ""},
      {"encrypted", patched("text.txt", Field::Flags, 1), ArchiveProblem::Encrypted, "text.txt",
       ""},
      {"bzip2", patched("text.txt", Field::Method, 12), ArchiveProblem::UnsupportedMethod,
       "text.txt", ""},
      {"stored sizes differ", patched("image.png", Field::CompressedSize, 200),
       ArchiveProblem::SizeMismatch, "image.png", ""},
      {"size smaller than the data", patched("text.txt", Field::Size, 10000),
       ArchiveProblem::SizeMismatch, "text.txt", "text.txt"},
      {"size larger than the data", patched("text.txt", Field::Size, 30000),
       ArchiveProblem::SizeMismatch, "text.txt", "text.txt"},
      {"crc mismatch", patched("text.txt", Field::Crc, crc ^ 1), ArchiveProblem::CrcMismatch,
       "text.txt", "text.txt"},
      {"truncated",
       [] {
         auto zip = goodZip();
         // The end record sits in the half that is cut away, and without it the directory can't be
         // found.
         zip.resize(zip.size() / 2);
         return zip;
       },
       ArchiveProblem::NotAnArchive, "truncated", ""},
      {"central directory cut",
       [] {
         auto zip = goodZip();
         // Removes the 38 bytes just before the 22-byte end record. That record stays whole but
         // now declares a longer directory than the archive holds.
         zip.erase(zip.end() - 60, zip.end() - 22);
         return zip;
       },
       ArchiveProblem::Corrupt, "<memory>", ""},
      {"not a zip", [] { return bytesOf("This is a plain text file, not an archive at all."); },
       ArchiveProblem::NotAnArchive, "not a zip", ""},
      {"empty file", [] { return std::vector<std::uint8_t>{}; }, ArchiveProblem::NotAnArchive, "",
       ""},
  };
}

TEST(ZipReader, RefusesBadArchivesNamingTheProblem) {
  for (const BadCase& c : badCases()) {
    SCOPED_TRACE(c.label);
    // Lives outside the try block so that the reader is still there after a failed read. It stays
    // empty when opening throws.
    std::optional<ZipReader> reader;
    try {
      reader.emplace(ZipReader::fromBytes(c.make()));
      // Opening was expected to throw, so getting here is the failure. The continue also skips the
      // check of a sound entry below.
      if (c.readEntry.empty()) {
        ADD_FAILURE() << "opened";
        continue;
      }
      reader->read(c.readEntry);
      ADD_FAILURE() << "read succeeded";
    } catch (const ArchiveError& e) {
      // Compares names rather than enum values, so that a mismatch shows which problems were
      // meant.
      EXPECT_EQ(archiveProblemName(e.problem()), archiveProblemName(c.problem)) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
    }
    // A failed read leaves the archive usable for its sound entries.
    if (reader) {
      EXPECT_EQ(reader->read("manifest.json"), bytesOf(R"({"kind":"particle"})"));
    }
  }
}

TEST(ZipReader, ListsAndReadsEntries) {
  const auto zip = makeZip({{"manifest.json", R"({"kind":"particle"})"},
                            {"./fonts//a.ttf", prose(5000)},
                            {"images/", "", false},
                            {"images/p.png", "PNGDATA", false}});
  const ZipReader reader = ZipReader::fromBytes(zip);
  ASSERT_EQ(reader.entries().size(), 4u);
  // The reader drops the leading "./" and the doubled slash from the name it lists.
  EXPECT_EQ(reader.entries()[1].name, "fonts/a.ttf");
  EXPECT_EQ(reader.entries()[1].size, 5000u);
  EXPECT_LT(reader.entries()[1].compressedSize, 5000u);
  EXPECT_TRUE(reader.entries()[2].isDirectory);
  EXPECT_EQ(reader.entries()[2].name, "images/");
  EXPECT_FALSE(reader.entries()[3].isDirectory);

  EXPECT_EQ(reader.read("manifest.json"), bytesOf(R"({"kind":"particle"})"));
  EXPECT_EQ(reader.read("fonts/a.ttf"), bytesOf(prose(5000)));
  EXPECT_EQ(reader.read("images/p.png"), bytesOf("PNGDATA"));
  EXPECT_EQ(reader.find("./fonts//a.ttf"), nullptr);  // lookups use the listed names

  // Returns Io when the read succeeds. None of the checks below expects Io, so an unexpected
  // success still fails them.
  auto problemOf = [&](std::string_view name) {
    try {
      reader.read(name);
    } catch (const ArchiveError& e) {
      return e.problem();
    }
    return ArchiveProblem::Io;
  };
  EXPECT_EQ(problemOf("missing.json"), ArchiveProblem::NotFound);
  EXPECT_EQ(problemOf("images/"), ArchiveProblem::IsDirectory);
  // A directory is listed with its trailing slash, so the name without it matches nothing.
  EXPECT_EQ(problemOf("images"), ArchiveProblem::NotFound);
}

TEST(ZipReader, ReadsArchivesEndingInA64BitRecord) {
  // Without a second argument the 64-bit record declares the real count, 5. The classic fields are
  // saturated, so the reader must take its values from the 64-bit record.
  const ZipReader reader = ZipReader::fromBytes(test::withZip64End(goodZip()));
  ASSERT_EQ(reader.entries().size(), 5u);
  EXPECT_EQ(reader.read("text.txt"), bytesOf(prose(20000)));
}

TEST(ZipReader, LimitsAtTheirEdge) {
  // Exactly the limit must open, and one byte more must be refused.
  const std::string longest(limits::kArchiveMaxNameBytes, 'n');
  EXPECT_EQ(ZipReader::fromBytes(makeZip({{longest, "x"}})).entries().at(0).name, longest);
  try {
    ZipReader::fromBytes(makeZip({{longest + "n", "x"}}));
    FAIL() << "opened";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.problem(), ArchiveProblem::UnsafeName) << e.what();
  }
  // Deflated zeros below the ratio floor are fine, however well they compress.
  const std::string zeros(limits::kArchiveRatioFloorBytes, '\0');
  EXPECT_EQ(ZipReader::fromBytes(makeZip({{"z.bin", zeros}})).read("z.bin").size(), zeros.size());
}

// Gives each test a folder on disk for the checks that need a path: opening, missing files and the
// file size limit.
class ZipReaderFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("orvel-zipreader-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller opens the path.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // Besides returning the problem, checks that the message names the path.
  ArchiveProblem openProblem(const std::filesystem::path& path) {
    try {
      ZipReader::open(path);
    } catch (const ArchiveError& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
      return e.problem();
    }
    // The failure is recorded here because the Io returned next is what some callers expect, and
    // would hide the success.
    ADD_FAILURE() << "opened " << path;
    return ArchiveProblem::Io;
  }
  std::filesystem::path dir_;
};

TEST_F(ZipReaderFile, OpensFromPathAndRefusesBadFiles) {
  const ZipReader reader = ZipReader::open(write("good.zip", goodZip()));
  EXPECT_EQ(reader.read("text.txt"), bytesOf(prose(20000)));

  auto bad = goodZip();
  renameRaw(bad, "other.txt", "../ab.txt");
  EXPECT_EQ(openProblem(write("bad.zip", bad)), ArchiveProblem::UnsafeName);
  EXPECT_EQ(openProblem(dir_ / "missing.zip"), ArchiveProblem::Io);
  // A directory exists but can't be read as a file, and counts as an I/O problem like a missing
  // one.
  EXPECT_EQ(openProblem(dir_), ArchiveProblem::Io);

  // A sparse file just over the limit: refused from its size, never read.
  const auto huge = dir_ / "huge.zip";
  // The temporary stream closes the file here, so resize_file works on a finished one-byte file
  // and only extends it.
  std::ofstream(huge).put('x');
  std::filesystem::resize_file(huge, limits::kArchiveMaxFileBytes + 1);
  EXPECT_EQ(openProblem(huge), ArchiveProblem::FileTooLarge);
}

TEST(ZipReader, ConcurrentReadsGiveTheRightData) {
  std::vector<FixtureEntry> entries;
  // The entries have different lengths, 3000 to 6500 bytes, so data from the wrong entry can't
  // pass as the right one.
  for (int i = 0; i < 8; ++i) entries.push_back({"e" + std::to_string(i), prose(3000 + 500 * i)});
  const ZipReader reader = ZipReader::fromBytes(makeZip(entries));
  std::vector<std::thread> threads;
  // One counter for each thread, so no lock is needed. They are read after the threads have been
  // joined.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 25; ++round) {
        // The threads start at different entries and then walk through all eight. With 25 rounds
        // each thread goes around three times and reads one entry a fourth time.
        const int i = (t + round) % 8;
        if (reader.read("e" + std::to_string(i)) != bytesOf(prose(3000 + 500 * i))) ++wrong[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace engine
