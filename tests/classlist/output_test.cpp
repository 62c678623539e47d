// The output side's own rules: the one write loop, the temporary names and
// their tries, and the output file as a sink (output_file_test.py has the
// program's view of it, signals and other users included).
#include "classlist/output/descriptor_io.h"
#include "classlist/output/file_identity.h"
#include "classlist/output/output_file.h"
#include "classlist/output/temporary_name.h"
#include "tests/classlist/memory_file.h"
#include "tests/classlist/temporary_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace classlist {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The write loop, through a fake system call that answers from a script.

struct Answer {
    long long took;  // bytes taken, or -1
    int error = 0;   // errno where -1
};

std::deque<Answer> gScript;
std::string gWritten;

long long Scripted(int, const char* bytes, std::size_t size) {
    if (gScript.empty()) {
        gWritten.append(bytes, size);
        return (long long)size;
    }
    const Answer answer = gScript.front();
    gScript.pop_front();
    if (answer.took < 0) {
        errno = answer.error;
        return -1;
    }
    const std::size_t took = std::min<std::size_t>(size, std::size_t(answer.took));
    gWritten.append(bytes, took);
    return (long long)took;
}

TEST(WriteAll, GoesOnAfterShortAndInterruptedWritesAndStopsAtOthers) {
    const struct {
        const char* name;
        std::vector<Answer> script;
        int result;
        std::string written;
    } cases[] = {
        {"every byte at once", {}, 0, "abcdefgh"},
        {"short writes", {{3}, {1}, {2}}, 0, "abcdefgh"},
        {"interrupted before a byte", {{-1, EINTR}, {-1, EINTR}, {5}}, 0, "abcdefgh"},
        {"a full disk after some", {{3}, {-1, ENOSPC}}, ENOSPC, "abc"},
        {"a closed pipe", {{-1, EPIPE}}, EPIPE, ""},
        {"a write that takes nothing", {{2}, {0}}, EIO, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gScript.assign(c.script.begin(), c.script.end());
        gWritten.clear();
        EXPECT_EQ(WriteAll(-1, "abcdefgh", Scripted), c.result);
        EXPECT_EQ(gWritten, c.written);
    }
}

// ---------------------------------------------------------------------------
// Temporary names.

// ".NAME.kestavo-ab12cd"
template <class Text>
Text Named(const Text& kept) {
    Text name(1, '.');
    name += kept;
    for (const char c : std::string_view(".kestavo-ab12cd")) name += typename Text::value_type(c);
    return name;
}

TEST(TemporaryName, IsCutToFitAndNeverInsideACharacter) {
    const std::string tag = "ab12cd";
    const std::string e = "\xC3\xA9";             // é, two bytes
    const std::string face = "\xF0\x9F\x98\x80";  // four bytes
    const struct {
        const char* name;
        std::string destination;
        std::string expected;
    } cases[] = {
        {"short", "graded.csv", Named(std::string("graded.csv"))},
        {"cut in ASCII", std::string(300, 'g'), Named(std::string(239, 'g'))},
        // 238 letters, then é over bytes 239 and 240: the cut falls inside it.
        {"a two-byte character over the cut", std::string(238, 'g') + e + "x",
         Named(std::string(238, 'g'))},
        {"a two-byte character just before the cut", std::string(237, 'g') + e + "x",
         Named(std::string(237, 'g') + e)},
        {"a four-byte character over the cut", std::string(237, 'g') + face,
         Named(std::string(237, 'g'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = TemporaryName(c.destination, tag, 255);
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.size(), 255u);
    }
}

TEST(TemporaryName, InUtf16NeverSplitsASurrogatePair) {
    const std::u16string tag = u"ab12cd";
    const std::u16string pair = u"\U0001F600";  // two units
    const std::u16string longest(239, u'g');
    EXPECT_EQ(TemporaryName(longest + u"x", tag, 255), Named(longest));
    EXPECT_EQ(TemporaryName(std::u16string(238, u'g') + pair, tag, 255),
              Named(std::u16string(238, u'g')));
    EXPECT_EQ(TemporaryName(std::u16string(237, u'g') + pair, tag, 255),
              Named(std::u16string(237, u'g') + pair));
}

TEST(TryTags, ANameTakenIsTriedAgainUnderAnotherTag) {
    unsigned char next = 0;
    const auto random = [&next] {
        TagBytes bytes{};
        bytes.fill(next++);
        return bytes;
    };
    std::vector<std::string> tried;
    const auto takenTwice = [&tried](const std::string& tag) {
        tried.push_back(tag);
        return tried.size() < 3 ? NameTry::Taken : NameTry::Made;
    };
    EXPECT_TRUE(TryTags(random, takenTwice));
    EXPECT_EQ(tried, (std::vector<std::string>{"aaaaaa", "bbbbbb", "cccccc"}));

    tried.clear();
    EXPECT_FALSE(TryTags(random, [&tried](const std::string& tag) {
        tried.push_back(tag);
        return NameTry::Failed;
    }));
    EXPECT_EQ(tried.size(), 1u) << "another failure is not tried again";

    std::size_t tries = 0;
    EXPECT_FALSE(TryTags(random, [&tries](const std::string&) {
        ++tries;
        return NameTry::Taken;
    }));
    EXPECT_EQ(tries, std::size_t(kNameTries)) << "every name taken ends the tries";
}

#ifndef _WIN32  // the output file by POSIX rules
// ---------------------------------------------------------------------------
// The output file as a sink.

class OutputFileTest : public testing::Test {
  protected:
    void SetUp() override { dir_ = MakeTemporaryDirectory("kestavo-output-file"); }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A full disk is named with the path, and the writes after it fail alike:
// nothing more goes to the file, and commit() leaves the destination be.
TEST_F(OutputFileTest, AFailedWriteIsTheSinksFromThenOn) {
    auto full = OutputFile::Open(std::string("/dev/full"));
    ASSERT_TRUE(full);
    const auto failed = (*full)->write("row\n");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, Failure::Kind::CannotWrite);
    EXPECT_EQ(failed.error().detail, "/dev/full");
    EXPECT_EQ(failed.error().error, ENOSPC);

    const fs::path graded = dir_ / "graded.csv";
    std::ofstream(graded) << "old\n";
    auto file = OutputFile::Open(graded.string());
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->write("new\n"));
    ASSERT_TRUE((*file)->commit());
    EXPECT_EQ(Read(graded), "new\n");
}

// A workbook's scratch file stands beside the destination, not in the
// system's temporary directory, and leaves no name behind.
TEST_F(OutputFileTest, ScratchFilesStandBesideTheDestination) {
    auto file = OutputFile::Open((dir_ / "graded.xlsx").string());
    ASSERT_TRUE(file);
    EXPECT_EQ(fs::path((*file)->scratchDirectory()), dir_);
    auto scratch = (*file)->scratch();
    ASSERT_TRUE(scratch);
    const fs::path where = fs::read_symlink("/proc/self/fd/" + std::to_string(scratch->fd()));
    EXPECT_EQ(where.parent_path(), dir_) << where;
    EXPECT_TRUE(fs::is_empty(dir_));
    ASSERT_EQ(WriteAll(scratch->fd(), "scratch"), 0);
    char back[16];
    EXPECT_EQ(ReadAt(scratch->fd(), back, sizeof back, 0), 7);
}

// Two names of one file are one identity; two files, or one name where
// nothing stands yet beside another, are not; a terminal is no file to lose.
TEST_F(OutputFileTest, IdentitiesOfNamesAndDescriptors) {
    const fs::path a = dir_ / "a.csv", b = dir_ / "b.csv";
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    fs::create_hard_link(a, dir_ / "hard.csv");
    fs::create_symlink("a.csv", dir_ / "soft.csv");
    fs::create_directories(dir_ / "sub");
    const auto of = [](const fs::path& path) { return IdentityOf(path.string()); };
    const auto same = [](const std::optional<FileIdentity>& x,
                         const std::optional<FileIdentity>& y) {
        return x && y && SameFile(*x, *y);
    };
    EXPECT_TRUE(same(of(a), of(dir_ / "hard.csv")));
    EXPECT_TRUE(same(of(a), of(dir_ / "soft.csv")));
    EXPECT_TRUE(same(of(a), of(dir_ / "sub" / ".." / "a.csv")));
    EXPECT_FALSE(same(of(a), of(b)));
    EXPECT_TRUE(same(of(dir_ / "new.csv"), of(dir_ / "sub" / ".." / "new.csv")));
    EXPECT_FALSE(same(of(dir_ / "new.csv"), of(dir_ / "sub" / "new.csv")));
    EXPECT_FALSE(same(of(dir_ / "new.csv"), of(dir_ / "other.csv")));
    const int fd = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(same(IdentityOf(fd), of(a)));
    EXPECT_TRUE(same(IdentityOf(fd), of("/dev/fd/" + std::to_string(fd))));
    ::close(fd);
    EXPECT_FALSE(IdentityOf(std::string("/dev/null")));
    EXPECT_FALSE(IdentityOf(-1));
}
#endif

}  // namespace
}  // namespace classlist
