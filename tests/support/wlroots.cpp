// sway and cage headless, as the window and terminal tests start them.
#include "tests/support/wlroots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/support/files.h"

namespace demo3d::testing {

using namespace std::chrono_literals;

namespace {
// Starts a compositor in a runtime folder of its own, waits until its Wayland socket accepts, then
// runs tools and further compositors against that socket. The constructor prepares the folder
// before the child starts, because the socket appears there, and listens() finds out which name it
// took. nest() adds a second compositor as a client of the first: env() then leads clients to the
// inner one, while tool() and shot() stay with the outer one.
constexpr uid_t kNobody = 65534;
}

Wlroots::Wlroots(const std::vector<std::string>& args, const std::string& config) {
    const bool root = ::geteuid() == 0;
    ::chmod(runtime_.path().c_str(), 0700);
    if (!config.empty()) std::ofstream(runtime_.file("config")) << config;
    // Ownership changes after the config is written, so that file is handed over too. If it fails,
    // compositor_ stays null, which is how why() tells this case from a compositor that started
    // and then gave up.
    if (root && (::chown(runtime_.path().c_str(), kNobody, kNobody) != 0 ||
                 (!config.empty() && ::chown(runtime_.file("config").c_str(), kNobody, kNobody) != 0))) {
        return;
    }
    ChildSetup setup;
    setup.env = {"XDG_RUNTIME_DIR=" + runtime_.path(), "HOME=" + runtime_.path(), "WLR_BACKENDS=headless",
                 "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"};
    if (root) setup.user = kNobody;
    std::vector<std::string> line = args;
    for (std::string& a : line)
        if (a == "CONFIG") a = runtime_.file("config");
    compositor_ = std::make_unique<Child>(line, setup);
    up_ = listens(*compositor_, socket_);
}

// Each turn tries the names in sorted order, passing over lock files by their dot and the outer
// socket by socket_. A child that exits also ends the wait with true; the final check for an empty
// `socket` turns that into false without sitting out the 30 s.
bool Wlroots::listens(Child& c, std::string& socket) const {
    return waitUntil(
               [&] {
                   for (const std::string& name : runtime_.names())
                       if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos && name != socket_ &&
                           socketAccepts(runtime_.file(name))) {
                           socket = name;
                           return true;
                       }
                   return c.waitExit(0ms).has_value();
               },
               30s) &&
           !socket.empty();
}

std::string Wlroots::nest(const std::vector<std::string>& args) {
    ChildSetup setup;
    setup.env = {"XDG_RUNTIME_DIR=" + runtime_.path(), "HOME=" + runtime_.path(), "WAYLAND_DISPLAY=" + socket_,
                 "WLR_BACKENDS=wayland", "WLR_RENDERER=pixman"};
    if (::geteuid() == 0) setup.user = kNobody;
    inner_ = std::make_unique<Child>(args, setup);
    return listens(*inner_, innerSocket_) ? "" : inner_->err();
}

std::string Wlroots::why() const { return compositor_ ? compositor_->err() : "cannot give nobody its runtime folder"; }

std::vector<std::string> Wlroots::env() const {
    return {"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + (inner_ ? innerSocket_ : socket_)};
}

int Wlroots::tool(std::vector<std::string> args, std::string* err) const {
    ChildSetup setup;
    setup.env = {"XDG_RUNTIME_DIR=" + runtime_.path(), "WAYLAND_DISPLAY=" + socket_};
    // swaymsg finds its compositor through SWAYSOCK, and the socket's name is only known once it
    // is in the folder.
    for (const std::string& name : runtime_.names())
        if (name.rfind("sway-ipc.", 0) == 0) setup.env.push_back("SWAYSOCK=" + runtime_.file(name));
    Child c(args, setup);
    const auto status = c.waitExit(20s);
    if (err) *err = c.err();
    return status ? *status : -1;
}

std::optional<Shot> Wlroots::shot() const {
    const std::string file = runtime_.file("shot.ppm");
    if (tool({"grim", "-t", "ppm", file}) != 0) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, most = 0;
    in >> magic >> w >> h >> most;
    // `>>` stops before the single white space that ends the header; the next byte is already a
    // pixel.
    in.get();
    if (magic != "P6" || most != 255 || w <= 0 || h <= 0) return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 3);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    Shot image{w, h, {}};
    image.rgb.reserve(bytes.size() / 3);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
        image.rgb.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 | bytes[i + 2]);
    return image;
}

std::string swayConfig(int width, int height) {
    return "output HEADLESS-1 mode --custom " + std::to_string(width) + "x" + std::to_string(height) +
           "\n"
           "default_border none\n"
           "xwayland disable\n";
}

}  // namespace demo3d::testing
