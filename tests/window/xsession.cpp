// The test's X server, child processes and window operations.
#include "xsession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts a private Xvfb and other programs with fork and exec, and acts on windows through Xlib.
// An Xvfb object yields the display name that an XClient opens, and windows are then found by
// title, copied into an Image, asked to close or typed into. Typing runs xdotool as a Child with
// an environment built for that display. The waits for a display number, an exit, a window or a
// file all poll against a steady-clock deadline and report a timeout by an empty or false result.
extern char** environ;

namespace demo3d::windowtest {

namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow from `strings`, which must stay alive and unchanged until the exec call; the
// closing null is how exec finds the end.
std::vector<char*> argv(const std::vector<std::string>& strings) {
    std::vector<char*> v;
    for (const std::string& s : strings) v.push_back(const_cast<char*>(s.c_str()));
    v.push_back(nullptr);
    return v;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Folds both ways of ending into one number as a shell does: exit 4 gives 4, death by SIGTERM (15)
// gives 143.
int decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

Display* X(void* p) { return static_cast<Display*>(p); }

}  // namespace

bool installed(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    return false;
}

// Xvfb picks a free display and writes its number and a newline to the pipe, so "99\n" becomes
// ":99". If anything fails before a digit arrives, display_ stays empty and up() is false.
Xvfb::Xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        const std::string fd = std::to_string(fds[1]);
        // 24 bits so the 16 colours come back exactly; no TCP, no reset between clients.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must drop its write end: only then does an Xvfb that dies early show up as end of
    // file instead of a full ten-second wait.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < until && poll(&p, 1, 100) >= 0) {
        // A poll that times out leaves revents at 0 and goes round again to check the deadline.
        // POLLHUP goes on to the read, which returns 0 and ends the loop.
        if (!(p.revents & (POLLIN | POLLHUP))) continue;
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Reaping it here leaves no zombie, and the server is gone once the destructor returns.
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<Image> readPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
    // The format has to be set before PNG_IMAGE_SIZE, which computes the buffer from it: three
    // bytes a pixel, palette images included. The bytes 255, 128, 0 then pack into 0xFF8000.
    png.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) return std::nullopt;
    Image img{static_cast<int>(png.width), static_cast<int>(png.height), {}};
    img.rgb.resize(static_cast<std::size_t>(img.w) * img.h);
    for (std::size_t i = 0; i < img.rgb.size(); ++i)
        img.rgb[i] = (std::uint32_t{bytes[3 * i]} << 16) | (bytes[3 * i + 1] << 8) | bytes[3 * i + 2];
    return img;
}

// Copies this process's environment without the names in `drop` or `set`, then appends `set`. An
// inherited DISPLAY=:0 thus cannot stand beside a new DISPLAY=:99. Entries of `drop` are bare
// names, those of `set` are NAME=value.
std::vector<std::string> environment(const std::vector<std::string>& set, const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool keep = true;
        for (const std::string& d : drop) keep = keep && d != name;
        for (const std::string& s : set) keep = keep && s.substr(0, s.find('=')) != name;
        if (keep) env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& dir)
    : dir_(dir) {
    pid_ = fork();
    if (pid_ == 0) {
        // The output files are opened by relative name, so the change of folder comes first. A
        // failed chdir and a failed exec both end as status 127.
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        const bool keep = !dir.empty();
        int out = open(keep ? "stdout.txt" : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(keep ? "stderr.txt" : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        auto a = argv(args);
        auto e = argv(env);
        execvpe(a[0], a.data(), e.data());
        _exit(127);
    }
}

Child::~Child() {
    // Once status_ is set the process has been reaped and its pid may belong to another, so it
    // must not be signalled.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

// The status is kept because waitpid can collect it only once; later calls return the stored
// value. The check comes before the deadline, so a limit of 0 still asks once. Empty means still
// running, or that fork failed.
std::optional<int> Child::waitExit(milliseconds limit) {
    if (status_ || pid_ <= 0) return status_;
    const auto until = Clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = decode(status);
            return status_;
        }
        if (Clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

std::string Child::out() const { return slurp(dir_ + "/stdout.txt"); }
std::string Child::err() const { return slurp(dir_ + "/stderr.txt"); }

XClient::XClient(const std::string& display) { dpy_ = XOpenDisplay(display.c_str()); }

XClient::~XClient() {
    if (dpy_) XCloseDisplay(X(dpy_));
}

namespace {

// A window manager puts each window into a frame of its own: look below the top level too.
Window findByTitle(Display* d, Window under, const std::string& title, int depth) {
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes a;
        if (XFetchName(d, children[i], &name) && name) {
            // IsViewable also requires every ancestor to be mapped, so a window whose frame is not
            // yet shown is passed over and found on a later try.
            if (title == name && XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
        if (!found && depth > 0) found = findByTitle(d, children[i], title, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace

unsigned long XClient::findWindow(const std::string& title, milliseconds limit) {
    if (!dpy_) return 0;
    Display* d = X(dpy_);
    const auto until = Clock::now() + limit;
    do {
        // Depth 2 searches three levels: the root's children, their children and one below. The
        // search runs before the clock is checked, so it happens at least once.
        if (Window found = findByTitle(d, DefaultRootWindow(d), title, 2)) return found;
        std::this_thread::sleep_for(milliseconds(20));
    } while (Clock::now() < until);
    return 0;
}

unsigned long XClient::root() const { return dpy_ ? DefaultRootWindow(X(dpy_)) : 0; }

bool XClient::windowManagerRunning() {
    if (!dpy_) return false;
    Display* d = X(dpy_);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long items = 0, after;
    unsigned char* data = nullptr;
    // The call also succeeds when the property is absent or of another type, with no items; hence
    // the test for exactly one.
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &items, &after, &data) == Success &&
                       items == 1;
    if (data) XFree(data);
    return found;
}

std::optional<Image> XClient::shot(unsigned long window) {
    Display* d = X(dpy_);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, window, &a)) return std::nullopt;
    XImage* xi = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!xi) return std::nullopt;
    Image img{a.width, a.height, {}};
    img.rgb.reserve(static_cast<std::size_t>(a.width) * a.height);
    // XGetPixel hides the image's byte order and padding. The mask keeps the low 24 bits, giving
    // the 0xRRGGBB that readPng also produces, so the two images compare directly.
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) img.rgb.push_back(XGetPixel(xi, x, y) & 0xFFFFFF);
    XDestroyImage(xi);
    return img;
}

// This only asks: the client gets a WM_DELETE_WINDOW message and decides for itself what to do.
// The flush is needed since no reply is awaited and the request could otherwise stay in Xlib's
// buffer.
void XClient::close(unsigned long window) {
    Display* d = X(dpy_);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}

bool XClient::key(unsigned long window, const std::string& display, const std::string& name) {
    // No window manager gives the focus here; without it the key goes wherever the pointer is.
    XSetInputFocus(X(dpy_), window, RevertToParent, CurrentTime);
    // xdotool has its own connection, so the server must have handled the focus request before it
    // starts, or the key could arrive first.
    XSync(X(dpy_), False);
    Child xdotool({"/usr/bin/env", "xdotool", "key", name}, environment({"DISPLAY=" + display}), "");
    auto status = xdotool.waitExit(std::chrono::seconds(5));
    return status && *status == 0;
}

// Waits for the name to exist, not for the writer to finish, so the contents may still be growing
// on return.
bool waitForFile(const std::string& path, milliseconds limit) {
    const auto until = Clock::now() + limit;
    struct stat st;
    while (stat(path.c_str(), &st) != 0) {
        if (Clock::now() >= until) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

}  // namespace demo3d::windowtest
