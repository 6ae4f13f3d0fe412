// A wlroots compositor of a test's own (sway, cage) on the headless backend,
// drawing in software: its clients' environment, its tools (grim, wtype,
// swaymsg) and screenshots of its output.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child.h"
#include "tests/support/tempdir.h"
#include "tests/support/xshot.h"

namespace demo3d::testing {

// sway refuses to run as root: then it runs as nobody, in a runtime folder
// nobody owns. "CONFIG" in `args` names the file `config` is written to.
class Wlroots {
public:
    explicit Wlroots(const std::vector<std::string>& args, const std::string& config = "");
    bool up() const { return up_; }
    std::string why() const;
    // What a client of it has in its environment.
    std::vector<std::string> env() const;
    // Another wlroots compositor shown as a window of this one, on its
    // wayland backend: what it shows is then in this one's screenshots.
    // Clients go to it from then on; empty, or why it did not start.
    std::string nest(const std::vector<std::string>& args);
    const TempDir& runtime() const { return runtime_; }
    // A tool of the desktop's run on this one to its end; its status, and
    // what it said on stderr into `err`.
    int tool(std::vector<std::string> args, std::string* err = nullptr) const;
    // The whole output, as grim takes it.
    std::optional<Shot> shot() const;

private:
    // The first wayland-N there that accepts and is not taken yet is `c`'s.
    bool listens(Child& c, std::string& socket) const;

    TempDir runtime_{"wlroots"};
    std::string socket_;
    std::string innerSocket_;
    std::unique_ptr<Child> compositor_;
    std::unique_ptr<Child> inner_;
    bool up_ = false;
};

// sway with one output of `width` x `height`, no borders and no bar: its one
// tiled window is the whole output.
std::string swayConfig(int width, int height);

}  // namespace demo3d::testing
