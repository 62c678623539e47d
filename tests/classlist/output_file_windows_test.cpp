// The output file by Windows' rules, run under wine or on Windows.
#include "classlist/output/file_identity.h"
#include "classlist/output/output_file.h"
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

// A failed ASSERT in here ends Put() alone; the test that called it goes on to its own checks.
void Put(OutputFile& file, const std::string& bytes) {
    ASSERT_TRUE(file.write(bytes).has_value());
}

// u8string() gives char8_t, while OutputFile::Open() and IdentityOf() are handed UTF-8 in a
// std::string, so the bytes are copied over. path.string() would go through a narrow code page,
// which need not have the letters of the name.
std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Each test starts with one file, destination_, holding "old" and a line end. Most open it through
// Open(), write by Put(), and judge the outcome by the bytes read back and by Names(), where a
// temporary file left behind would show.
class OutputFileWindowsTest : public testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps two runs at once apart. Within one run the tests use this path in
        // turn, so TearDown() has to clear it for the next.
        dir_ = fs::temp_directory_path() /
               ("kestavo-output-" + std::to_string(::GetCurrentProcessId()));
        fs::create_directories(dir_);
        destination_ = dir_ / u8"Prüfung – Klasse 7.csv";  // not in the ANSI code page
        Write(destination_, "old\n");
    }
    void TearDown() override {
        // Windows refuses to delete a read-only file, and the forced replacement below leaves one,
        // so the attributes are reset before remove_all().
        for (const auto& entry : fs::directory_iterator(dir_))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(dir_);
    }
    // The directory's names: hidden ones too.
    std::vector<std::string> Names() {
        // The iterator promises no order, so the tests compare the whole list only where a single
        // name is expected, and otherwise its size.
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
    EXPECT_EQ(Names().size(), 2u) << "the hidden file beside it";
    ASSERT_TRUE((*file)->commit().has_value());
    EXPECT_EQ(Read(destination_), "new\n");
    // Ends the OutputFile while the variable is still in scope, so that the names are listed after
    // its destructor has run.
    file->reset();
    EXPECT_EQ(Names(), std::vector<std::string>{Utf8(destination_.filename())});
}

TEST_F(OutputFileWindowsTest, WithoutCommitNothingIsLeft) {
    {
        // The inner block ends the OutputFile with bytes written and no commit(), so the checks
        // after it judge what the destructor leaves.
        auto file = Open();
        ASSERT_TRUE(file.has_value());
        Put(**file, "half");
    }
    EXPECT_EQ(Read(destination_), "old\n");
    EXPECT_EQ(Names(), std::vector<std::string>{Utf8(destination_.filename())});
}

TEST_F(OutputFileWindowsTest, AReadOnlyFileIsReplacedOnlyWhenForced) {
    ::SetFileAttributesW(destination_.c_str(), FILE_ATTRIBUTE_READONLY);
    // The refusal comes from Open() itself, before a byte is written.
    auto refused = Open();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind, Kind::WriteProtected);
    auto forced = Open(true);
    ASSERT_TRUE(forced.has_value());
    Put(**forced, "new\n");
    ASSERT_TRUE((*forced)->commit().has_value());
    forced->reset();
    EXPECT_EQ(Read(destination_), "new\n");
    EXPECT_NE(::GetFileAttributesW(destination_.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(OutputFileWindowsTest, ADestinationHeldOpenIsNamedAndKept) {
    // The handle shares reading only. Without FILE_SHARE_DELETE nobody can delete the file or
    // rename another over it while the handle is open.
    const HANDLE held = ::CreateFileW(destination_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    {
        auto file = Open();
        // Open() still succeeds: the clash shows only when commit() tries to put the new file in
        // place.
        ASSERT_TRUE(file.has_value());
        Put(**file, "new\n");
        const auto committed = (*file)->commit();
        ASSERT_FALSE(committed.has_value());
        EXPECT_EQ(committed.error().kind, Kind::OutputHeldOpen);
        EXPECT_EQ(committed.error().detail, Utf8(destination_));
    }
    ::CloseHandle(held);
    EXPECT_EQ(Read(destination_), "old\n");
    EXPECT_EQ(Names(), std::vector<std::string>{Utf8(destination_.filename())});
}

TEST_F(OutputFileWindowsTest, TheSameFileByVolumeAndIndex) {
    const fs::path link = dir_ / "link.csv", other = dir_ / "other.csv";
    ASSERT_TRUE(::CreateHardLinkW(link.c_str(), destination_.c_str(), nullptr));
    // The same bytes as the destination, so that comparing content or size would take the two for
    // one file.
    Write(other, "old\n");
    FILE* input = ::_wfopen(destination_.c_str(), L"rb");
    ASSERT_NE(input, nullptr);
    const auto open = IdentityOf(_fileno(input));
    ASSERT_TRUE(open.has_value());
    const auto same = [&open](const fs::path& path) {
        const auto named = IdentityOf(Utf8(path));
        return named && SameFile(*open, *named);
    };
    EXPECT_TRUE(same(destination_));
    EXPECT_TRUE(same(dir_ / "." / destination_.filename()));
    EXPECT_TRUE(same(link));
    EXPECT_FALSE(same(other));
    // Closed before TearDown(), where an open file would stand in the way of removing the
    // directory.
    std::fclose(input);
    // Two spellings of a name where nothing stands yet, one of them in
    // other letters: one file to NTFS.
    const auto fresh = IdentityOf(Utf8(dir_ / "New.csv"));
    // No directory "sub" is made: Windows folds ".." away in the path's text, before it looks at
    // the disk.
    const auto again = IdentityOf(Utf8(dir_ / "sub" / ".." / "NEW.CSV"));
    ASSERT_TRUE(fresh && again);
    EXPECT_TRUE(SameFile(*fresh, *again));
    EXPECT_FALSE(SameFile(*fresh, *IdentityOf(Utf8(dir_ / "new2.csv"))));
}

// Device names stand in every directory, whatever follows their dot:
// written to, they would swallow the list or drive a port. NUL alone is
// taken as meant, and said.
TEST_F(OutputFileWindowsTest, DeviceNamesAreRefusedButNul) {
    for (const char* name : {"nul.csv", "NUL.txt", "aux", "Con.csv", "COM1", "lpt9.csv", "prn "}) {
        SCOPED_TRACE(name);
        auto file = OutputFile::Open(Utf8(dir_ / name));
        ASSERT_FALSE(file.has_value());
        EXPECT_EQ(file.error().kind, Kind::DeviceName);
    }
    // Near misses: a port's name ends in a single digit, so com10 is a plain name, and the other
    // two only begin like a device.
    for (const char* name : {"com10.csv", "console.csv", "nully.csv"}) {
        SCOPED_TRACE(name);
        auto file = OutputFile::Open(Utf8(dir_ / name));
        ASSERT_TRUE(file.has_value());
        EXPECT_FALSE((*file)->discarded());
    }
    // Given bare, not joined to dir_. Writing and committing succeed as usual, so discarded() is
    // what tells a caller that the bytes go nowhere.
    auto discarded = OutputFile::Open(std::string("NUL"));
    ASSERT_TRUE(discarded.has_value());
    EXPECT_TRUE((*discarded)->discarded());
    Put(**discarded, "thrown away\n");
    EXPECT_TRUE((*discarded)->commit().has_value());
}

TEST_F(OutputFileWindowsTest, ADirectoryIsRefused) {
    fs::create_directories(dir_ / "folder.csv");
    auto file = OutputFile::Open(Utf8(dir_ / "folder.csv"));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, Kind::CannotWrite);
    EXPECT_EQ(file.error().error, EISDIR);
}

// A hidden list stays hidden when it is replaced, and a read-only one
// read-only: the new file takes the old one's attributes.
TEST_F(OutputFileWindowsTest, TheOldFilesAttributesAreKept) {
    ASSERT_TRUE(::SetFileAttributesW(destination_.c_str(), FILE_ATTRIBUTE_HIDDEN));
    auto file = Open();
    ASSERT_TRUE(file.has_value());
    Put(**file, "new\n");
    ASSERT_TRUE((*file)->commit().has_value());
    file->reset();
    EXPECT_EQ(Read(destination_), "new\n");
    EXPECT_NE(::GetFileAttributesW(destination_.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

// A file with a second name is replaced under the name given; the other
// keeps the old bytes, and the file says how many other names it had.
TEST_F(OutputFileWindowsTest, AFileOfTwoNamesIsReplacedUnderOne) {
    const fs::path other = dir_ / "also.csv";
    ASSERT_TRUE(::CreateHardLinkW(other.c_str(), destination_.c_str(), nullptr));
    auto file = Open();
    ASSERT_TRUE(file.has_value());
    // The name given is not counted: two names make 1.
    EXPECT_EQ((*file)->otherNames(), 1u);
    Put(**file, "new\n");
    ASSERT_TRUE((*file)->commit().has_value());
    file->reset();
    EXPECT_EQ(Read(destination_), "new\n");
    // Had the new bytes been written into the old file, this name would show them too.
    EXPECT_EQ(Read(other), "old\n");
}

TEST_F(OutputFileWindowsTest, AMissingDirectoryIsAFailure) {
    auto file = OutputFile::Open(Utf8(dir_ / "none" / "x.csv"));
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error().kind, Kind::CannotWrite);
}

}  // namespace
}  // namespace classlist
