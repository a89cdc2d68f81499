/*
 * Checks how the resource folder is chosen and how named images are found in it. The folder
 * settings belong to the whole process, so the fixture gives each test an empty temporary folder
 * and clears both settings afterwards. Tests write files with `put`, point the lookup at the
 * folder and then ask for paths or images.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Fixtures.h"
#include "platform/Image.h"
#include "platform/Resources.h"

namespace fs = std::filesystem;
using platform::Image;

namespace {

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running side by side apart, and the counter separates
    // tests within one process.
    static int folders = 0;
    directory_ = fs::temp_directory_path() / ("melobar-resources-" + std::to_string(::getpid()) +
                                              "-" + std::to_string(++folders));
    fs::create_directories(directory_);
  }
  void TearDown() override {
    // Clearing the settings first leaves no later test pointing at the deleted folder.
    platform::setResourceDirectory({});
    platform::setResourceFolder({});
    fs::remove_all(directory_);
  }
  void put(const std::string& name, const platform::Bytes& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // any lookup. It creates no folders: a name such as "sub/Inner.png" needs "sub" to exist.
    std::ofstream(directory_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  fs::path directory_;
};

// Until a program names its folder there is none, and no named image is looked for in the
// working folder.
TEST_F(ResourcesTest, NoFolderUntilTheProgramNamesOne) {
  EXPECT_EQ(platform::resourceDirectory(), fs::path());
  EXPECT_FALSE(platform::resourcePath("ViewController.ui"));
  EXPECT_FALSE(Image::named("StatusBarButtonImage"));
}

// The build copies Melobar/resources/ to share/melobar beside bin/, the folder the program
// names: found from the executable's place.
TEST_F(ResourcesTest, TheNamedFolderBesideBinHoldsEveryResource) {
  platform::setResourceFolder(MELOBAR_DATA_SUBDIR);
  // The link gives the program's real place whatever the working folder is; its grandparent holds
  // both bin and share.
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(platform::resourceDirectory(), (bin.parent_path() / "share" / "melobar"));
  for (const auto& entry : fs::recursive_directory_iterator(MELOBAR_RESOURCE_SOURCE)) {
    if (entry.is_regular_file()) {
      const fs::path relative = fs::relative(entry.path(), MELOBAR_RESOURCE_SOURCE);
      EXPECT_TRUE(platform::resourcePath(relative.string())) << relative << " not copied";
    }
  }
}

TEST_F(ResourcesTest, OverrideAndRestore) {
  // Taken before the override, so the last check holds whatever the default is.
  const fs::path standard = platform::resourceDirectory();
  put("ViewController.ui", {'x'});
  platform::setResourceDirectory(directory_);
  EXPECT_EQ(platform::resourceDirectory(), directory_);
  EXPECT_EQ(platform::resourcePath("ViewController.ui"), directory_ / "ViewController.ui");
  EXPECT_FALSE(platform::resourcePath("Nothing.ui"));
  platform::setResourceDirectory({});
  EXPECT_EQ(platform::resourceDirectory(), standard);
}

TEST_F(ResourcesTest, NamedImageWithItsHighResolutionVariantIsCached) {
  put("Icon.png", readFixture("rgba.png"));
  put("Icon@2x.png", readFixture("rgb.jpg"));  // a JPEG in disguise: the bytes decide
  platform::setResourceDirectory(directory_);
  const auto image = Image::named("Icon");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->name(), "Icon");
  // The fixtures differ in width, 3 against 16, which shows which file each variant came from.
  EXPECT_EQ(image->width(), 3);
  EXPECT_EQ(image->scale(), 1.0);
  ASSERT_TRUE(image->highResolution());
  EXPECT_EQ(image->highResolution()->width(), 16);
  EXPECT_EQ(image->highResolution()->scale(), 2.0);
  EXPECT_EQ(Image::named("Icon"), image);
}

TEST_F(ResourcesTest, NamedGivesNoneForMissingCorruptOrPathNames) {
  platform::setResourceDirectory(directory_);
  // Only half of the 8-byte PNG signature, so the file is found but can't be decoded.
  put("Broken.png", {0x89, 'P', 'N', 'G'});
  fs::create_directories(directory_ / "sub");
  // A valid picture in a folder that exists, so only the slash in the name can be the reason for
  // getting none.
  put("sub/Inner.png", readFixture("rgba.png"));
  EXPECT_FALSE(Image::named("Broken"));
  EXPECT_FALSE(Image::named("sub/Inner"));
  EXPECT_FALSE(Image::named(""));
  EXPECT_FALSE(Image::named("Late"));
  put("Late.png", readFixture("grey.png"));  // a miss is not remembered
  const auto late = Image::named("Late");
  ASSERT_TRUE(late);
  EXPECT_FALSE(late->highResolution());
}

}  // namespace
