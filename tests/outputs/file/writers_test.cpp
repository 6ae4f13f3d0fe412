// The file writers alone: where a file is while it is written, and what is
// left after it is put in place or abandoned.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "outputs/file/diskfile.h"
#include "outputs/file/memoryfile.h"
#include "process/quote.h"
#include "tests/support/files.h"
#include "tests/support/tempdir.h"

namespace demo3d::testing {
namespace {

using outputs::DiskFile;
using Temporary = DiskFile::Temporary;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Takes the length from each lead byte, then requires that many bytes, all after the first of the
// form 10xxxxxx. A name cut inside a character fails either way: the sequence runs off the end, or
// the next ordinary byte stands where a continuation byte belongs.
bool validUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // For 0xC3, c >> 5 is 0x6, so n is 2. 0xA9 matches none of the patterns and gives 0, so a
        // string cannot begin in the middle of a character.
        const std::size_t n = c < 0x80 ? 1 : c >> 5 == 0x6 ? 2 : c >> 4 == 0xE ? 3 : c >> 3 == 0x1E ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::string repeat(const std::string& part, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += part;
    return s;
}

// Asks the folder's file system directly by opening a file with O_TMPFILE. That file never has a
// name and is gone once closed, so the probe adds nothing to the folder. Any failure to open
// counts as no support.
bool hasUnnamedFiles(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

TEST(DiskFile, ATemporaryFitsBesideAnyNameTheFolderTakesAndGoes) {
    struct Case {
        const char* name;
        std::string leaf;
        bool takes;
    } cases[] = {
        {"a short name", "a.png", true},
        {"254 characters", std::string(254, 'n'), true},
        {"255 characters", std::string(255, 'n'), true},
        // However long the process number, one of the two is cut inside a character.
        {"255 bytes, two-byte characters from the second", std::string("x").append(repeat("\xC3\xA9", 127)), true},
        {"255 bytes, two-byte characters from the first", repeat("\xC3\xA9", 127).append("x"), true},
        {"256 characters", std::string(256, 'n'), false},
    };
    for (const Temporary temporary : {Temporary::unnamed, Temporary::named}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(temporary == Temporary::named ? "named temporary" : "unnamed temporary");
            SCOPED_TRACE(c.name);
            // A fresh folder for each case, so that dir.names() lists nothing but what this
            // DiskFile made.
            TempDir dir;
            const std::string target = dir.file(c.leaf);
            DiskFile file(temporary);
            std::string why;
            if (!c.takes) {
                // The refusal has to come from open itself, before any data is written, and must
                // leave no temporary behind.
                EXPECT_FALSE(file.open(target, why));
                // A name this long is shown shortened.
                EXPECT_TRUE(contains(why, process::quote(target) + ": File name too long")) << why;
                EXPECT_TRUE(dir.names().empty());
                continue;
            }
            ASSERT_TRUE(file.open(target, why)) << why;
            ASSERT_TRUE(file.write("new", 3, why)) << why;
            const std::vector<std::string> during = dir.names();
            // Asking for an unnamed temporary is not enough to expect an empty folder: where the
            // file system has none, the same request is held to the rules for named ones below.
            if (temporary == Temporary::unnamed && hasUnnamedFiles(dir.path())) {
                EXPECT_TRUE(during.empty());
            } else {
                ASSERT_EQ(during.size(), 1u);
                const std::string& temp = during.front();
                // Short, and telling whose it is: the start of the target's name and the program's.
                EXPECT_EQ(temp.front(), '.') << temp;
                EXPECT_LE(temp.size(), 64u) << temp;
                // rfind with position 0 can match at the start alone, so this is a prefix test.
                // append stops at the end of a shorter name: for a.png the prefix is ".a.png".
                EXPECT_EQ(temp.rfind(std::string(".").append(c.leaf, 0, 8), 0), 0u) << temp;
                EXPECT_TRUE(contains(temp, ".demo3d-" + std::to_string(::getpid()))) << temp;
                EXPECT_TRUE(validUtf8(temp)) << temp;
            }
            ASSERT_TRUE(file.commit(why)) << why;
            // Comparing the whole listing checks two things at once: the target has its name, and
            // the temporary's name is gone.
            EXPECT_EQ(dir.names(), std::vector<std::string>{c.leaf});
            EXPECT_EQ(readFile(target), "new");

            // Written again and abandoned: the file stays as it was, alone.
            ASSERT_TRUE(file.open(target, why)) << why;
            ASSERT_TRUE(file.write("other", 5, why)) << why;
            // The same DiskFile was opened again after its commit. "other" went to a new
            // temporary, so dropping that must leave the "new" of the first round untouched.
            file.abandon();
            EXPECT_EQ(dir.names(), std::vector<std::string>{c.leaf});
            EXPECT_EQ(readFile(target), "new");
        }
    }
}

// The two names differ in their last byte alone, at index 254, and the process number is the same
// for both. Whatever start of the name a temporary keeps, something more has to tell the two
// apart.
TEST(DiskFile, NamesAlikeUpToWhereTheirTemporariesAreCutKeepTheirOwn) {
    TempDir dir;
    const std::string a = std::string(254, 'n') + "a", b = std::string(254, 'n') + "b";
    DiskFile first(Temporary::named), second(Temporary::named);
    std::string why;
    ASSERT_TRUE(first.open(dir.file(a), why)) << why;
    ASSERT_TRUE(second.open(dir.file(b), why)) << why;
    ASSERT_TRUE(first.write("a", 1, why)) << why;
    ASSERT_TRUE(second.write("b", 1, why)) << why;
    // Committed in the reverse of the order of opening, with both files open until now. A
    // temporary shared between them would show up as a missing file or as the wrong letter in one.
    ASSERT_TRUE(second.commit(why)) << why;
    ASSERT_TRUE(first.commit(why)) << why;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(readFile(dir.file(a)), "a");
    EXPECT_EQ(readFile(dir.file(b)), "b");
}

TEST(DiskFile, ALinkInASharedFolderIsFollowedOnlyAsTheKernelWould) {
    struct stat plain {
    }, shared{}, stickyOnly{}, openOnly{};
    // The modes separate the two conditions: 01777 is sticky and writable by all, 01775 is sticky
    // but closed to others, and 0777 is open to all but not sticky. A link is refused just where
    // both hold.
    plain.st_mode = S_IFDIR | 0755;
    shared.st_mode = S_IFDIR | 01777;
    stickyOnly.st_mode = S_IFDIR | 01775;
    openOnly.st_mode = S_IFDIR | 0777;
    // Folder owner 10, caller 20 and other 30 all differ, so when a link is followed in the shared
    // folder it is clear which owner matched.
    for (struct stat* folder : {&plain, &shared, &stickyOnly, &openOnly}) folder->st_uid = 10;
    const uid_t caller = 20, other = 30;
    struct Case {
        const char* name;
        const struct stat& folder;
        uid_t linkOwner;
        bool followedWhenProtected;
    } cases[] = {
        {"another's link in a plain folder", plain, other, true},
        {"another's link in a sticky folder all may write", shared, other, false},
        {"the caller's own link there", shared, caller, true},
        {"the folder owner's link there", shared, 10, true},
        {"another's link in a sticky folder not all may write", stickyOnly, other, true},
        {"another's link in a folder all may write, not sticky", openOnly, other, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outputs::mayFollowLink(c.folder, c.linkOwner, caller, true), c.followedWhenProtected);
        // The last argument turns the protection on. With it off, every case is followed,
        // including the one refused above.
        EXPECT_TRUE(outputs::mayFollowLink(c.folder, c.linkOwner, caller, false));
    }
}

TEST(MemoryFile, AFileIsThereOnlyOnceCompleteAndUntilTaken) {
    using outputs::MemoryFile;
    using outputs::takeMemoryFiles;
    using Files = std::map<std::string, std::string>;
    std::string why;
    {
        // The two ways of not finishing: one file is abandoned explicitly, the other is still open
        // when the block ends and its destructor runs. Neither may turn up in the first
        // takeMemoryFiles below.
        MemoryFile abandoned, dropped;
        ASSERT_TRUE(abandoned.open("a.gif", why));
        ASSERT_TRUE(abandoned.write("aa", 2, why));
        abandoned.abandon();
        ASSERT_TRUE(dropped.open("d.gif", why));
        ASSERT_TRUE(dropped.write("dd", 2, why));
    }
    MemoryFile file;
    ASSERT_TRUE(file.open("s.png", why));
    ASSERT_TRUE(file.write("ab", 2, why));
    ASSERT_TRUE(file.write("c", 1, why));
    // At this point "abc" has been written but not committed, so there is nothing to take.
    EXPECT_EQ(takeMemoryFiles(), Files{});
    ASSERT_TRUE(file.commit(why)) << why;
    EXPECT_EQ(takeMemoryFiles(), (Files{{"s.png", "abc"}}));
    // Taking empties the store, so the same file is not handed over twice.
    EXPECT_EQ(takeMemoryFiles(), Files{});

    EXPECT_FALSE(file.open("", why));
    EXPECT_EQ(why, "empty file name");
}

// With a sink (the page), a file leaves in pieces as it is written, so a long
// recording never piles up here: whole once done, forgotten once dropped.
TEST(MemoryFile, WithASinkAFileLeavesInPiecesAsItIsWritten) {
    using outputs::MemoryFile;
    // Pieces arrive with an id and no name; the name comes with the done call. They are therefore
    // gathered by id here and filed under the name at the end.
    std::map<int, std::string> sent;
    std::map<std::string, std::string> done;
    std::vector<int> dropped;
    std::size_t largest = 0;
    outputs::setMemoryFileSink({
        [&](int id, const char* data, std::size_t size) {
            sent[id].append(data, size);
            largest = std::max(largest, size);
        },
        [&](int id, const std::string& name) { done[name] = sent[id]; },
        [&](int id) { dropped.push_back(id); },
    });
    std::string why;
    std::string whole;
    {
        MemoryFile file, cut;
        ASSERT_TRUE(file.open("r.gif", why));
        ASSERT_TRUE(cut.open("c.gif", why));
        // 5000 chunks of 97 bytes make 485,000 bytes for each file. Writes alternate between the
        // two files, so pieces credited to the wrong id would spoil the comparison with whole.
        for (int i = 0; i < 5000; ++i) {
            const std::string chunk(97, static_cast<char>('a' + i % 26));
            whole += chunk;
            ASSERT_TRUE(file.write(chunk.data(), chunk.size(), why));
            ASSERT_TRUE(cut.write(chunk.data(), chunk.size(), why));
        }
        EXPECT_GT(sent.size(), 0u) << "nothing left before the end";
        ASSERT_TRUE(file.commit(why)) << why;
    }
    // Placed after the block so that the destructor of cut, which was never committed, still
    // reaches the sink. It must also come before the test returns, since the callbacks hold
    // references to its locals.
    outputs::setMemoryFileSink({});
    EXPECT_EQ(done, (std::map<std::string, std::string>{{"r.gif", whole}}));
    EXPECT_LE(largest, MemoryFile::kPieceSize);
    // One drop, for cut: destroying a file already committed must not report it as dropped too.
    EXPECT_EQ(dropped.size(), 1u);
    // A file sent through the sink is not kept in the store as well.
    EXPECT_EQ(outputs::takeMemoryFiles(), (std::map<std::string, std::string>{}));
}

}  // namespace
}  // namespace demo3d::testing
