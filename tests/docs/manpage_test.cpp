// The manual page names every option the program's help names, and no other.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "tests/support/child.h"
#include "tests/support/files.h"

namespace demo3d {
namespace {

std::set<std::string> longOptions(const std::string& text) {
    std::set<std::string> found;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

TEST(ManPage, NamesTheOptionsOfTheHelp) {
    const testing::ProgramOutput help = testing::runProgram({"--help"});
    ASSERT_EQ(help.status, 0);
    std::string page = testing::readFile(DEMO3D_MANPAGE);
    ASSERT_FALSE(page.empty());
    // roff writes a minus as \-
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    EXPECT_EQ(longOptions(page), longOptions(help.out));
}

}  // namespace
}  // namespace demo3d
