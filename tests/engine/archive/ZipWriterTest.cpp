/*
 * Checks ZipWriter mostly by reading its output back with ZipReader. Each test starts from a
 * freshly written folder of six files and an empty subfolder, packs it, and looks at the order,
 * the compression, the exact bytes or the errors. The writer is also held to the reader's naming
 * rules, so that it can't produce an archive that the reader would refuse.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "engine/archive/ArchiveError.h"
#include "engine/archive/ZipReader.h"
#include "engine/archive/ZipWriter.h"
#include "engine/core/Limits.h"
#include "tests/engine/archive/ZipFixtures.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using test::bytesOf;

class ZipWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvel-zipwriter-" + std::to_string(getpid()));
    // Clears what a run that was cut short may have left under the same process id.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "bundle" / "images");
    // The empty folder must not become an entry: the tests below expect the six files alone.
    fs::create_directories(dir_ / "bundle" / "empty");
    put("manifest.json", R"({"version":1,"main":"Theme"})");
    put("Theme.json", std::string(5000, '{') + std::string(5000, '}'));
    // The upper-case extension checks that the choice to store without compression ignores case.
    put("images/Photo.JPG", "\xff\xd8\xff jpeg bytes");
    put("images/b.png", "\x89PNG png bytes");
    put("song.m4a", "m4a bytes");
    put("images/\u1ea2nh.webp", "webp bytes");  // UTF-8 names pass through unchanged
  }
  void TearDown() override { fs::remove_all(dir_); }
  void put(const std::string& name, const std::string& data) {
    std::ofstream(dir_ / "bundle" / name, std::ios::binary) << data;
  }
  // Uses a new writer for each call, so two results can match only through the folder's content.
  std::vector<std::uint8_t> pack() {
    ZipWriter writer;
    writer.addFolder(dir_ / "bundle");
    return writer.toBytes();
  }
  fs::path dir_;
};

TEST_F(ZipWriterTest, PacksAFolderSortedWithTheRightMethods) {
  const ZipReader reader = ZipReader::fromBytes(pack());
  std::vector<std::string> names;
  for (const ZipEntry& e : reader.entries()) names.push_back(e.name);
  // The order is by bytes, not by alphabet: "T" comes before "i", and the first UTF-8 byte of the
  // accented name, 0xE1, comes after "b".
  EXPECT_EQ(names, (std::vector<std::string>{"Theme.json", "images/Photo.JPG", "images/b.png",
                                             "images/\u1ea2nh.webp", "manifest.json", "song.m4a"}));
  for (const ZipEntry& e : reader.entries()) {
    if (ZipWriter::storesUncompressed(e.name)) {
      EXPECT_EQ(e.compressedSize, e.size) << e.name;
    }
  }
  // Two runs of 5000 equal characters shrink to almost nothing, which shows that this entry really
  // was deflated.
  EXPECT_LT(reader.find("Theme.json")->compressedSize, 100u);
  EXPECT_TRUE(ZipWriter::storesUncompressed("images/Photo.JPG"));
  EXPECT_FALSE(ZipWriter::storesUncompressed("Theme.json"));
  EXPECT_EQ(reader.read("Theme.json"), bytesOf(std::string(5000, '{') + std::string(5000, '}')));
  EXPECT_EQ(reader.read("images/Photo.JPG"), bytesOf("\xff\xd8\xff jpeg bytes"));
}

TEST_F(ZipWriterTest, SameFolderPacksToTheSameBytes) {
  const auto first = pack();
  // New file times and permissions, and files created in another order, change nothing.
  fs::remove(dir_ / "bundle" / "manifest.json");
  put("manifest.json", R"({"version":1,"main":"Theme"})");
  fs::last_write_time(dir_ / "bundle" / "song.m4a",
                      fs::file_time_type::clock::now() - std::chrono::hours(50));
  fs::permissions(dir_ / "bundle" / "Theme.json", fs::perms::owner_all);
  EXPECT_EQ(pack(), first);

  // Read back and repacked from bytes, the archive is the same again.
  const ZipReader reader = ZipReader::fromBytes(first);
  ZipWriter repack;
  // Entries added from bytes carry no file times or permissions, so equality shows that neither
  // reaches the archive.
  for (const ZipEntry& e : reader.entries()) repack.addBytes(e.name, reader.read(e.name));
  EXPECT_EQ(repack.toBytes(), first);
}

TEST_F(ZipWriterTest, WritesTheFileWholeUnderItsName) {
  const fs::path target = dir_ / "out.bundle";
  // The target already exists, so writeFile has to replace the old content completely.
  std::ofstream(target) << "previous archive";
  ZipWriter writer;
  writer.addFolder(dir_ / "bundle");
  writer.writeFile(target);
  const ZipReader reader = ZipReader::open(target);
  EXPECT_EQ(reader.entries().size(), 6u);
  std::ifstream in(target, std::ios::binary);
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), {}};
  // Writing a file leaves the writer usable, and both ways of output give the same bytes.
  EXPECT_EQ(written, writer.toBytes());
  // No temporary file may remain beside the target after a successful write.
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }

  // A missing parent folder is an error; the writer doesn't create it.
  EXPECT_THROW(writer.writeFile(dir_ / "no-such-folder" / "x.bundle"), ArchiveError);
  // A writer with nothing added still produces an archive that opens, with no entries.
  EXPECT_TRUE(ZipReader::fromBytes(ZipWriter().toBytes()).entries().empty());
}

TEST_F(ZipWriterTest, RefusesWhatTheReaderWouldRefuse) {
  struct Case {
    std::string name;
    ArchiveProblem problem;
  };
  const Case cases[] = {
      {"../x", ArchiveProblem::UnsafeName},
      {"/abs", ArchiveProblem::UnsafeName},
      {"a\\b", ArchiveProblem::UnsafeName},
      {std::string("a\0b", 3), ArchiveProblem::UnsafeName},
      {"", ArchiveProblem::UnsafeName},
      {"dir/", ArchiveProblem::UnsafeName},
      {"./manifest.json", ArchiveProblem::DuplicateName},
      {"images//b.png", ArchiveProblem::DuplicateName},
      {std::string(limits::kArchiveMaxNameBytes + 1, 'n'), ArchiveProblem::UnsafeName},
  };
  ZipWriter writer;
  // The folder goes in first so that "./manifest.json" and "images//b.png" collide with its files
  // once their names are cleaned.
  writer.addFolder(dir_ / "bundle");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      writer.addBytes(c.name, bytesOf("x"));
      ADD_FAILURE() << "added";
    } catch (const ArchiveError& e) {
      EXPECT_EQ(e.problem(), c.problem) << e.what();
    }
  }
  // Created after the first writer took the folder, so only the second one meets the link.
  fs::create_symlink(dir_ / "bundle" / "manifest.json", dir_ / "bundle" / "link.json");
  ZipWriter linked;
  EXPECT_THROW(linked.addFolder(dir_ / "bundle"), ArchiveError);
  // Six entries again: the refused additions left nothing behind in the writer.
  EXPECT_EQ(ZipReader::fromBytes(writer.toBytes()).entries().size(), 6u);
}

}  // namespace
}  // namespace engine
