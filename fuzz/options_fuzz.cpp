// Fuzzes the command line: the input is argv, its words split at NUL bytes.
// Every command line must end in a run, a normal exit or bad input with a
// message, and argv must be left as it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"demo3d"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (size > 0) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    const std::vector<std::string> before = words;
    using Outcome = demo3d::OptionsResult::Outcome;
    const demo3d::OptionsResult result = demo3d::parseOptions(static_cast<int>(words.size()), argv.data());
    switch (result.outcome) {
        case Outcome::run:
            // A run is what main starts: nothing in it may be out of range.
            if (result.options.run.frames < 0) std::abort();
            break;
        case Outcome::exitOk:
        case Outcome::badInput:
            // Help, version, or the one line that says what was wrong.
            if (result.message.empty()) std::abort();
            break;
        default:
            std::abort();
    }
    for (std::size_t i = 0; i < words.size(); ++i)
        if (argv[i] != words[i].c_str() || words[i] != before[i]) std::abort();
    return 0;
}
