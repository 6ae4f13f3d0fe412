// One option of the command line: its name, its line in --help, and the
// typed field its value goes to. The app, each backend and each output bind
// their own; one reader (app/commandline.h) reads them all.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace demo3d::process {

class Option {
public:
    // Given or not.
    static Option flag(const char* name, const char* help, bool& field) { return {name, nullptr, help, &field}; }
    // A whole number from lo to hi, into any field a long converts to (an
    // int, an unsigned, a std::optional of either).
    template <class T>
    static Option whole(const char* name, const char* valueName, const char* help, T& field, long lo, long hi) {
        Option o{name, valueName, help,
                 Whole{&field, [](void* f, long v) { *static_cast<T*>(f) = T(v); },
                       [](const void* f) {
                           if constexpr (std::is_arithmetic_v<T>) return std::to_string(*static_cast<const T*>(f));
                           return std::string();
                       }}};
        o.lo_ = lo;
        o.hi_ = hi;
        return o;
    }
    // Seconds from 0 to `most`, decimals allowed.
    static Option seconds(const char* name, const char* valueName, const char* help, std::chrono::nanoseconds& field,
                          long most) {
        Option o{name, valueName, help, &field};
        o.hi_ = most;
        return o;
    }
    // One of `choices`, which --help lists.
    static Option choice(const char* name, const char* help, std::string& field, std::span<const char* const> choices) {
        Option o{name, nullptr, help, &field};
        o.choices_ = choices;
        return o;
    }
    // Any text; the field says whether it was given.
    static Option text(const char* name, const char* valueName, const char* help, std::optional<std::string>& field) {
        return {name, valueName, help, &field};
    }
    // Each value given, in order; given more than once only if `repeatable`.
    static Option list(const char* name, const char* valueName, const char* help, std::vector<std::string>& field,
                       bool repeatable) {
        Option o{name, valueName, help, &field};
        o.repeatable_ = repeatable;
        return o;
    }

    // Its help ends with its default: the value its field holds now, as the
    // option is made from the field's initialiser, before any command line is
    // read. `meaning` stands for the value where the number alone says too
    // little (0: "the largest that fits").
    Option withDefault(const char* meaning = nullptr) const;

    const char* name() const { return name_; }  // "seed", for --seed
    // What --help shows after the name: "S", "{auto,braille}", "WHEN=FILE ..."; "" for a flag.
    std::string valueShown() const;
    // Its line in --help, with its range and default where they are shown.
    std::string help() const;
    bool takesValue() const { return !std::holds_alternative<bool*>(field_); }
    // A flag may always be given again: it stays on.
    bool repeatable() const { return repeatable_ || !takesValue(); }
    bool isChoice() const { return !choices_.empty(); }

    // Puts `value` (ignored for a flag) into the field. False with what is
    // wrong in `why`, the option named.
    bool take(std::string_view value, std::string& why) const;

private:
    struct Whole {
        void* field;
        void (*store)(void* field, long value);
        std::string (*show)(const void* field);
    };
    using Field = std::variant<bool*, Whole, std::chrono::nanoseconds*, std::string*, std::optional<std::string>*,
                               std::vector<std::string>*>;

    Option(const char* name, const char* valueName, const char* help, Field field)
        : name_(name), valueName_(valueName), help_(help), field_(field) {}

    const char* name_;
    const char* valueName_;
    const char* help_;
    Field field_;
    long lo_ = 0;
    long hi_ = 0;
    std::span<const char* const> choices_;
    bool repeatable_ = false;
    std::string default_;  // as --help shows it; "" where it does not
};

}  // namespace demo3d::process
