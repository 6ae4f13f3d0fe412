// The manual page names every option the program's help names, and no other.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"

namespace demo3d {
namespace {

// Every "--word-word" in the text; roff writes its minus signs as \-.
std::set<std::string> longOptions(std::string text) {
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    std::set<std::string> found;
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        std::size_t end = at + 2;
        while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
        while (end > at + 2 && text[end - 1] == '-') --end;
        if (end > at + 2) found.insert(text.substr(at, end - at));
    }
    return found;
}

TEST(ManPage, NamesTheOptionsOfTheHelp) {
    const testing::ProgramOutput help = testing::runProgram({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::string page = testing::readFile(DEMO3D_MANPAGE);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(longOptions(page), longOptions(help.out));
}

}  // namespace
}  // namespace demo3d
