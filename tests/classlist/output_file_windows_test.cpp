// The output file by Windows' rules, run under wine or on Windows.
#include "classlist/output_file.h"
#include "tests/classlist/file_bytes.h"

#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace classlist {
namespace {

namespace fs = std::filesystem;
using Kind = Failure::Kind;

// Opens an OutputFile over a destination that already holds "old\n", writes through its
// descriptor, then commits or drops it, and checks what the destination holds and which names are
// left beside it. The fixture makes the directory and the old file anew for each test and passes
// paths to OutputFile as UTF-8. New bytes may show only after commit, and the names are checked
// for leftovers only once the OutputFile is destroyed.
void Put(const OutputFile& file, const std::string& bytes) {
    ASSERT_EQ(::_write(file.fd(), bytes.data(), unsigned(bytes.size())), int(bytes.size()));
}

// On Windows path::string() goes through the ANSI code page, which cannot hold the destination's
// name; u8string() keeps it whole, and its char8_t units are copied one by one.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

class OutputFileWindowsTest : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("kestavo-output-" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(dir_);
        destination_ = dir_ / u8"Prüfung – Klasse 7.csv";  // not in the ANSI code page
        Write(destination_, "old\n");
    }
    // Windows does not delete a read-only file, and one test leaves the destination read-only, so
    // the attributes are cleared before remove_all.
    void TearDown() override {
        for (const auto& entry : fs::directory_iterator(dir_))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir_);
    }
    // The directory's names: hidden ones too.
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(Utf8(entry.path().filename()));
        return names;
    }
    std::expected<std::unique_ptr<OutputFile>, Failure> Open(bool force = false) {
        return OutputFile::Open(Utf8(destination_), force);
    }

    fs::path dir_, destination_;
};

TEST_F(OutputFileWindowsTest, TheDestinationChangesOnlyOnCommit) {
    auto file = Open();
    ASSERT_TRUE(file.has_value());
    Put(**file, "new\n");
    EXPECT_EQ(Read(destination_), "old\n");
    // Names() lists hidden entries too, so the file being written counts: the destination and one
    // more.
    EXPECT_EQ(Names().size(), 2u) << "the hidden file beside it";
    ASSERT_TRUE((*file)->commit().has_value());
    EXPECT_EQ(Read(destination_), "new\n");
    file->reset();
    EXPECT_EQ(Names(), std::vector<std::string>{Utf8(destination_.filename())});
}

TEST_F(OutputFileWindowsTest, WithoutCommitNothingIsLeft) {
    {
        // The block ends the OutputFile's life without a commit, before the directory is looked
        // at.
        auto file = Open();
        ASSERT_TRUE(file.has_value());
        Put(**file, "half");
    }
    EXPECT_EQ(Read(destination_), "old\n");
    EXPECT_EQ(Names(), std::vector<std::string>{Utf8(destination_.filename())});
}

TEST_F(OutputFileWindowsTest, AReadOnlyFileIsReplacedOnlyWhenForced) {
    ::SetFileAttributesW(destination_.c_str(), FILE_ATTRIBUTE_READONLY);
    auto refused = Open();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, Kind::WriteProtected);
    // The refused Open left the attribute in place, so this one meets the same read-only file and
    // differs only in force.
    auto forced = Open(true);
    ASSERT_TRUE(forced.has_value());
    Put(**forced, "new\n");
    ASSERT_TRUE((*forced)->commit().has_value());
    forced->reset();
    EXPECT_EQ(Read(destination_), "new\n");
    // The file that took the old one's place is read-only again: forcing replaces the contents,
    // not the protection.
    EXPECT_NE(::GetFileAttributesW(destination_.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(OutputFileWindowsTest, ADestinationHeldOpenIsNamedAndKept) {
    // Sharing only for reading denies others the right to delete or rename the file while the
    // handle is open. Open still succeeds, so the conflict shows up only at commit.
    const HANDLE held = ::CreateFileW(destination_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
        auto file = Open();
        ASSERT_TRUE(file.has_value());
        Put(**file, "new\n");
        const auto committed = (*file)->commit();
        ASSERT_FALSE(committed.has_value());
        EXPECT_EQ(committed.error().kind, Kind::OutputHeldOpen);
        EXPECT_EQ(committed.error().detail, Utf8(destination_));
    }
    ::CloseHandle(held);
    // Read after the handle is closed and the OutputFile is gone: the failed commit kept the old
    // bytes and left no second file.
    EXPECT_EQ(Read(destination_), "old\n");
    EXPECT_EQ(Names(), std::vector<std::string>{Utf8(destination_.filename())});
}

// The hard link is another name for the same file, while other.csv has equal bytes but is a file
// of its own, so neither names nor contents can decide.
TEST_F(OutputFileWindowsTest, TheSameFileByVolumeAndIndex) {
    const fs::path link = dir_ / "link.csv", other = dir_ / "other.csv";
    ASSERT_TRUE(::CreateHardLinkW(link.c_str(), destination_.c_str(), nullptr));
    Write(other, "old\n");
    FILE* input = ::_wfopen(destination_.c_str(), L"rb");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(IsSameFile(_fileno(input), Utf8(destination_)));
    EXPECT_TRUE(IsSameFile(_fileno(input), Utf8(dir_ / "." / destination_.filename())));
    EXPECT_TRUE(IsSameFile(_fileno(input), Utf8(link)));
    EXPECT_FALSE(IsSameFile(_fileno(input), Utf8(other)));
    // Must be closed before TearDown, as Windows would not delete a file still open this way.
    std::fclose(input);
}

// Open does not create missing directories: it fails at once, before there is anything to write
// to.
TEST_F(OutputFileWindowsTest, AMissingDirectoryIsAFailure) {
    auto file = OutputFile::Open(Utf8(dir_ / "none" / "x.csv"));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, Kind::CannotWrite);
}

}  // namespace
}  // namespace classlist
