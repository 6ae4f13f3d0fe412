#include "app/commandline.h"

#include <getopt.h>

#include <algorithm>
#include <vector>

#include "process/quote.h"

namespace demo3d {

namespace {

// getopt_long's codes: short options are their letter, 1 a word that is no
// option; the long ones are numbered from here.
constexpr int kHelp = 256;
constexpr int kVersion = 257;
constexpr int kFirstRow = 258;

std::string dashed(const char* name) { return std::string("--") + name; }

CommandLine bad(std::string error, bool tryHelp = true) {
    return {CommandLine::Outcome::bad, std::move(error) + (tryHelp ? kTryHelp : ""), {}};
}

// Why getopt_long refused `word`, a long option it found no single row for.
std::string unknownLong(std::span<const OptionRow> rows, const std::string& word) {
    const std::string name = word.substr(0, word.find('='));
    std::string candidates;
    for (const OptionRow& row : rows) {
        if (dashed(row.option->name()).rfind(name, 0) == 0) {
            candidates += (candidates.empty() ? "" : ", ") + dashed(row.option->name());
        }
    }
    if (candidates.find(',') != std::string::npos) return process::quoted(name) + " could be " + candidates;
    return "unknown option " + process::quoted(name);
}

}  // namespace

CommandLine readCommandLine(std::span<const OptionRow> rows, int argc, const char* const* argv) {
    std::vector<std::string> words(argv, argv + argc);
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    pointers.push_back(nullptr);

    std::vector<option> longs = {{"help", no_argument, nullptr, kHelp}, {"version", no_argument, nullptr, kVersion}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        longs.push_back({rows[i].option->name(), rows[i].option->takesValue() ? required_argument : no_argument,
                         nullptr, kFirstRow + static_cast<int>(i)});
    }
    longs.push_back({nullptr, 0, nullptr, 0});
    auto rowOf = [&](int code) -> const OptionRow* {
        const int i = code - kFirstRow;
        return i >= 0 && i < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(i)] : nullptr;
    };

    // '-': words that are no option come back in their place, to be refused
    // there; ':': a missing value is told apart. optind 0 starts getopt over
    // from scratch, in glibc and in musl alike.
    optind = 0;
    opterr = 0;
    std::vector<int> given(rows.size());
    CommandLine read;
    for (;;) {
        const int code = getopt_long(argc, pointers.data(), "-:hV", longs.data(), nullptr);
        if (code == -1) break;
        if (code == 'h' || code == kHelp) return {CommandLine::Outcome::help, "", {}};
        if (code == 'V' || code == kVersion) return {CommandLine::Outcome::version, "", {}};
        if (code == 1) return bad("unexpected argument " + process::quoted(optarg));
        if (code == ':' || code == '?') {
            if (optopt == kHelp || optopt == kVersion) {
                return bad(std::string(optopt == kHelp ? "--help" : "--version") + " takes no value");
            }
            if (const OptionRow* row = rowOf(optopt)) {
                return bad(dashed(row->option->name()) + (code == ':' ? " needs a value" : " takes no value"));
            }
            if (optopt != 0)
                return bad("unknown option " + process::quoted(std::string("-") + static_cast<char>(optopt)));
            return bad(unknownLong(rows, optind > 0 ? words[static_cast<std::size_t>(optind - 1)] : ""));
        }
        const OptionRow* row = rowOf(code);
        if (!row) return bad("unknown option");
        const process::Option& option = *row->option;
        if (row->absentBackend) {
            return bad(dashed(option.name()) + " is an option of the " + row->absentBackend +
                       " backend, which this build does not have");
        }
        const int times = given[static_cast<std::size_t>(row - rows.data())]++;
        if (times > 0 && !option.repeatable()) return bad(dashed(option.name()) + " is given twice");
        if (times == 0) read.given.push_back(row);
        std::string why;
        // A bad choice is a parse error, --help lists the choices; a bad number is said plainly.
        if (!option.take(optarg ? optarg : "", why)) return bad(why, option.isChoice());
    }
    if (optind < argc) return bad("unexpected argument " + process::quoted(words[static_cast<std::size_t>(optind)]));
    return read;
}

std::string optionLines(std::span<const OptionRow> rows) {
    std::string text;
    auto line = [&](std::string left, const std::string& help) {
        left = "  " + left;
        // The help starts in one column, or on a line of its own under a long name.
        constexpr std::size_t kColumn = 30;
        if (left.size() >= kColumn) left += "\n" + std::string(kColumn, ' ');
        left.resize(std::max(left.size(), kColumn), ' ');
        text += left + help + "\n";
    };
    line("-h, --help", "Print this help and exit");
    line("-V, --version", "Print the version and exit");
    for (const OptionRow& row : rows) {
        if (row.absentBackend) continue;
        const std::string value = row.option->valueShown();
        line(dashed(row.option->name()) + (value.empty() ? "" : " " + value), row.option->help());
    }
    return text;
}

}  // namespace demo3d
