// The manual page names every option the program's help names, and no other;
// it and the README list the exit statuses the help lists.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// The exit statuses --help lists ("  3      an output file ..."), each in the
// manual page's list and in the README's table.
TEST(ManPage, TheManualAndTheReadmeListTheStatusesOfTheHelp) {
    const testing::ProgramOutput help = testing::runProgram({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::string page = testing::readFile(DEMO3D_MANPAGE);
    const std::string readme = testing::readFile(DEMO3D_README);
    const std::size_t list = help.out.find("\nExit status:\n");
    ASSERT_NE(list, std::string::npos);
    std::vector<std::string> statuses;
    std::istringstream lines(help.out.substr(list + 14));
    for (std::string line; std::getline(lines, line) && line.rfind("  ", 0) == 0;)
        statuses.push_back(line.substr(2, line.find(' ', 2) - 2));
    ASSERT_FALSE(statuses.empty());
    for (const std::string& status : statuses) {
        const std::string readmeStatus = status == "128+N" ? "128 + n" : status;
        EXPECT_NE(page.find(".B " + status + "\n"), std::string::npos) << status;
        EXPECT_NE(readme.find("| " + readmeStatus + " |"), std::string::npos) << status;
    }
}

}  // namespace
}  // namespace demo3d
