/*
 * Binds an option to a field the caller owns, through a variant of pointers whose held type
 * decides how a value is read, checked and shown. withDefault() must run before take(), because it
 * reads the default out of the same field that take() overwrites. help() then joins the stored
 * text to the range. The field must outlive the option and its copies, which all point to it.
 */
#include "process/option.h"

#include <algorithm>
#include <cstdio>

#include "process/numbers.h"
#include "process/quote.h"

namespace demo3d::process {

std::string Option::valueShown() const {
    if (isChoice()) {
        std::string shown = "{";
        // The size is 1 while there is just the brace, so the first choice gets no comma.
        for (const char* c : choices_) shown += std::string(shown.size() > 1 ? "," : "") + c;
        return shown + "}";
    }
    if (!takesValue()) return "";
    return std::string(valueName_ ? valueName_ : "VALUE") + (repeatable_ ? " ..." : "");
}

Option Option::withDefault(const char* meaning) const {
    Option o = *this;
    if (const Whole* whole = std::get_if<Whole>(&field_)) {
        // An optional field has no default to show.
        const std::string shown = whole->show(whole->field);
        // The text carries its own separator, as help() puts it straight after "default": " 5"
        // gives "default 5", a meaning gives "default: the largest that fits".
        if (meaning || !shown.empty()) o.default_ = meaning ? std::string(": ") + meaning : " " + shown;
    } else if (auto* const* time = std::get_if<std::chrono::nanoseconds*>(&field_)) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, " %g", std::chrono::duration<double>(**time).count());
        o.default_ = seconds;
    } else if (std::string* const* text = std::get_if<std::string*>(&field_)) {
        o.default_ = " " + **text;
    }
    return o;
}

std::string Option::help() const {
    // An option without a default shows no range either.
    if (default_.empty()) return help_;
    // A number's range goes with its default.
    std::string range;
    if (std::holds_alternative<Whole>(field_) || std::holds_alternative<std::chrono::nanoseconds*>(field_)) {
        range = std::to_string(lo_) + " to " + std::to_string(hi_) + ", ";
    }
    return std::string(help_) + " (" + range + "default" + default_ + ")";
}

// The tests come before the store, so a refused value leaves the field as it was. Const holds for
// the option, not for the field it points to.
bool Option::take(std::string_view value, std::string& why) const {
    const std::string option = std::string("--") + name_;
    const std::string given(value);
    if (bool* const* flag = std::get_if<bool*>(&field_)) {
        **flag = true;
    } else if (const Whole* whole = std::get_if<Whole>(&field_)) {
        long number = 0;
        if (value.empty()) {
            why = option + " needs a number";
            return false;
        }
        // A number too big for a long fails here too, and gets this message rather than the range
        // one.
        if (!parseWhole(value, number)) {
            why = option + " needs a whole number, not " + quoted(given);
            return false;
        }
        if (number < lo_ || number > hi_) {
            why = option + " must be from " + std::to_string(lo_) + " to " + std::to_string(hi_) + ", not " +
                  quote(given);
            return false;
        }
        whole->store(whole->field, number);
    } else if (auto* const* time = std::get_if<std::chrono::nanoseconds*>(&field_)) {
        double seconds = 0;
        // There is no test for below 0, since parseDecimal refuses a minus sign. 1.5 is stored as
        // 1500000000 nanoseconds.
        if (!parseDecimal(value, seconds) || seconds > static_cast<double>(hi_)) {
            why = option + " needs seconds from 0 to " + std::to_string(hi_) + ", not " + quoted(given);
            return false;
        }
        **time = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    } else if (std::string* const* text = std::get_if<std::string*>(&field_)) {
        // The match is exact, case included, and an empty value passes only if it is among the
        // choices.
        if (std::find(choices_.begin(), choices_.end(), value) == choices_.end()) {
            std::string list;
            for (const char* c : choices_) list += (list.empty() ? "" : ", ") + std::string(c);
            why = option + " takes " + list + ", not " + quoted(given);
            return false;
        }
        **text = given;
    } else if (auto* const* optional = std::get_if<std::optional<std::string>*>(&field_)) {
        **optional = given;
    } else if (auto* const* list = std::get_if<std::vector<std::string>*>(&field_)) {
        (*list)->push_back(given);
    }
    return true;
}

}  // namespace demo3d::process
