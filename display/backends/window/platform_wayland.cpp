// The window on a Wayland compositor, spoken to without SDL: SDL's Wayland
// driver draws the whole window through GL every frame.
#include "display/backends/window/platform_wayland.h"

#include <SDL_keyboard.h>
#include <libdecor.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "display/backends/window/damage.h"
#include "display/backends/window/keys.h"
#include "display/backends/window/layout.h"
#include "display/backends/window/scaler.h"
#include "display/backends/window/watchdog.h"
#include "display/backends/window/window.h"
#include "process/quote.h"
#include "process/signals.h"

namespace demo3d::display {

namespace {

using std::chrono::milliseconds;

// Longest a wait sleeps before it looks at stop signals again.
constexpr milliseconds kSlice{100};
// How long the compositor may take to answer while the window is made.
constexpr milliseconds kAnswerLimit{10'000};
// Past this many rectangles waiting, the whole picture is cheaper to redo.
constexpr std::size_t kMostRects = 512;
// Buffers the compositor may hold at once before a frame waits for one back.
constexpr std::size_t kMostBuffers = 3;
// Wayland tells a client neither its decorations' size nor the panels'
// before the window is shown: the default size leaves this much room, in
// window units, for borders and a title bar (libdecor's, or the compositor's).
constexpr Size kDecorRoom{16, 64};
// A screensaver ends when the pointer has gone further than this.
constexpr int kPointerSlack = 8;

// libdecor tells its errors to no window in particular; there is one.
bool decorFailed = false;

bool isSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

timespec span(Time t) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(t.count() % 1'000'000'000);
    return ts;
}

// The key as SDL's Wayland driver would have named it, so that every window
// reads keys the same way: the keysym of the key's first level.
SDL_Keysym keysym(xkb_keysym_t sym, std::uint32_t evdev, bool ctrl, bool shift, bool caps) {
    SDL_Keysym k{};
    k.scancode = static_cast<SDL_Scancode>(evdev & 0xFF);
    k.mod = static_cast<Uint16>((ctrl ? KMOD_LCTRL : 0) | (shift ? KMOD_LSHIFT : 0) | (caps ? KMOD_CAPS : 0));
    struct Named {
        xkb_keysym_t sym;
        SDL_Keycode code;
    };
    static constexpr Named named[] = {
        {XKB_KEY_Shift_L, SDLK_LSHIFT},
        {XKB_KEY_Shift_R, SDLK_RSHIFT},
        {XKB_KEY_Control_L, SDLK_LCTRL},
        {XKB_KEY_Control_R, SDLK_RCTRL},
        {XKB_KEY_Alt_L, SDLK_LALT},
        {XKB_KEY_Alt_R, SDLK_RALT},
        {XKB_KEY_Meta_L, SDLK_LALT},
        {XKB_KEY_Meta_R, SDLK_RALT},
        {XKB_KEY_Super_L, SDLK_LGUI},
        {XKB_KEY_Super_R, SDLK_RGUI},
        {XKB_KEY_ISO_Level3_Shift, SDLK_MODE},
        {XKB_KEY_Mode_switch, SDLK_MODE},
        {XKB_KEY_Caps_Lock, SDLK_CAPSLOCK},
        {XKB_KEY_Num_Lock, SDLK_NUMLOCKCLEAR},
        {XKB_KEY_Scroll_Lock, SDLK_SCROLLLOCK},
        {XKB_KEY_Home, SDLK_HOME},
        {XKB_KEY_Up, SDLK_UP},
        {XKB_KEY_Prior, SDLK_PAGEUP},
        {XKB_KEY_Left, SDLK_LEFT},
        {XKB_KEY_Right, SDLK_RIGHT},
        {XKB_KEY_End, SDLK_END},
        {XKB_KEY_Down, SDLK_DOWN},
        {XKB_KEY_Next, SDLK_PAGEDOWN},
        {XKB_KEY_Insert, SDLK_INSERT},
        {XKB_KEY_Delete, SDLK_DELETE},
        {XKB_KEY_KP_Home, SDLK_HOME},
        {XKB_KEY_KP_Up, SDLK_UP},
        {XKB_KEY_KP_Prior, SDLK_PAGEUP},
        {XKB_KEY_KP_Left, SDLK_LEFT},
        {XKB_KEY_KP_Right, SDLK_RIGHT},
        {XKB_KEY_KP_End, SDLK_END},
        {XKB_KEY_KP_Down, SDLK_DOWN},
        {XKB_KEY_KP_Next, SDLK_PAGEDOWN},
        {XKB_KEY_KP_Insert, SDLK_INSERT},
        {XKB_KEY_KP_Delete, SDLK_DELETE},
        {XKB_KEY_KP_Decimal, SDLK_KP_PERIOD},
        {XKB_KEY_KP_Divide, SDLK_KP_DIVIDE},
        {XKB_KEY_KP_Multiply, SDLK_KP_MULTIPLY},
        {XKB_KEY_KP_Subtract, SDLK_KP_MINUS},
        {XKB_KEY_KP_Add, SDLK_KP_PLUS},
        {XKB_KEY_KP_Enter, SDLK_KP_ENTER},
        {XKB_KEY_Return, SDLK_RETURN},
        {XKB_KEY_Escape, SDLK_ESCAPE},
        {XKB_KEY_BackSpace, SDLK_BACKSPACE},
        {XKB_KEY_Tab, SDLK_TAB},
        {XKB_KEY_ISO_Left_Tab, SDLK_TAB},
    };
    for (const Named& n : named)
        if (n.sym == sym) k.sym = n.code;
    if (k.sym != 0) return k;
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12) {
        k.sym = SDLK_F1 + static_cast<SDL_Keycode>(sym - XKB_KEY_F1);
    } else if (sym >= XKB_KEY_KP_1 && sym <= XKB_KEY_KP_9) {
        k.sym = SDLK_KP_1 + static_cast<SDL_Keycode>(sym - XKB_KEY_KP_1);
    } else if (sym == XKB_KEY_KP_0) {
        k.sym = SDLK_KP_0;
    } else if (sym >= 0x20 && sym < 0x7F) {
        k.sym = static_cast<SDL_Keycode>(xkb_keysym_to_lower(sym));
    }
    return k;
}

// A seat's device given back: `release` came with version 3.
void release(wl_keyboard* k) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(k)) >= 3) {
        wl_keyboard_release(k);
    } else {
        wl_keyboard_destroy(k);
    }
}
void release(wl_pointer* p) {
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(p)) >= 3) {
        wl_pointer_release(p);
    } else {
        wl_pointer_destroy(p);
    }
}

// One buffer of the window's size in shared memory.
struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    std::size_t bytes = 0;
    // Held by the compositor until it lets go.
    bool busy = false;
    // What it lacks of the picture: all of it, or these window rectangles.
    bool whole = true;
    std::vector<Rect> stale;

    ~Buffer() {
        if (buffer) wl_buffer_destroy(buffer);
        if (pixels) munmap(pixels, bytes);
    }
};

class WaylandWindow : public Backend {
public:
    WaylandWindow(const WindowSettings& settings, int width, int height)
        : settings_(settings), screen_{width, height}, lut_(argbPalette()) {
        if (settings_.screensaver) settings_.fullscreen = true;
        const char* name = std::getenv("WAYLAND_DISPLAY");
        displayName_ = name && *name ? name : "wayland-0";
    }
    ~WaylandWindow() override { close(); }

    bool open(bool& fallBack, std::string& why);

    void present(const Framebuffer& screen, Phase phase) override;
    void wait(Time deadline, bool untilKey, KeyQueue& keys) override;
    void poll(KeyQueue& keys) override { pump(keys, now()); }
    Time now() override { return std::chrono::steady_clock::now().time_since_epoch(); }
    void close() override;

private:
    // Reads what the compositor sent, waiting for it until `until` at most
    // (a slice of it at a time). False where the connection broke.
    bool dispatch(Time until);
    bool roundtrip(std::string& why);
    void pump(KeyQueue& keys, Time until);
    void resize(Size window);
    void markAll();
    bool keep(std::vector<Rect>& rects, Rect r) const;
    void addDamage(Rect r);
    Buffer* freeBuffer();
    void draw(Buffer& b);
    void send();
    void pointerSeen(int x, int y);

    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
    static void configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
    static void keymap(void* data, wl_keyboard* keyboard, std::uint32_t format, int fd, std::uint32_t size);
    static void key(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
                    std::uint32_t state);

    static const wl_registry_listener registryListener;
    static const wl_seat_listener seatListener;
    static const wl_keyboard_listener keyboardListener;
    static const wl_pointer_listener pointerListener;
    static const wl_output_listener outputListener;
    static const wl_buffer_listener bufferListener;
    static const wl_callback_listener frameListener;
    static libdecor_interface decorInterface;
    static libdecor_frame_interface frameInterface;

    WindowSettings settings_;
    Size screen_;
    std::array<std::uint32_t, 16> lut_;
    std::string displayName_;
    std::unique_ptr<Watchdog> watchdog_;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_output* output_ = nullptr;
    bool shell_ = false;  // the compositor has xdg_wm_base, which libdecor's frames are
    wl_keyboard* keyboard_ = nullptr;
    wl_pointer* pointer_ = nullptr;
    wl_surface* surface_ = nullptr;
    libdecor* decor_ = nullptr;
    libdecor_frame* frame_ = nullptr;
    bool lost_ = false;

    xkb_context* xkb_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* keyState_ = nullptr;

    // The output's mode, in its pixels, and how many of them a window unit
    // is there (above 1 on HiDPI outputs). The window's size asked for and
    // the one the compositor gave, in window units; the buffers' size, in
    // pixels, and their scale.
    Size monitor_;
    int outputScale_ = 1;
    Size wanted_;
    Size logical_;
    Size size_;
    int scale_ = 1;
    bool scaleSent_ = false;
    bool configured_ = false;
    // A configure was acknowledged: the next commit must come soon, drawn or not.
    bool mustCommit_ = false;
    Scaler scaler_;

    std::vector<std::uint8_t> shown_;
    bool shownValid_ = false;
    std::vector<std::unique_ptr<Buffer>> buffers_;
    // Window rectangles changed since the last commit, or all of it.
    std::vector<Rect> damage_;
    bool wholeDamage_ = true;
    std::vector<Rect> drawn_;
    // The compositor's "draw the next frame now", asked for with each commit.
    wl_callback* frameCallback_ = nullptr;

    std::vector<int> keys_;
    bool ended_ = false;  // closed, or a screensaver's input
    bool endOnInput_ = false;
    bool pointerKnown_ = false;
    int pointerX_ = 0;
    int pointerY_ = 0;

    std::uint64_t bytesSent_ = 0;
    std::uint64_t frames_ = 0;
};

const wl_registry_listener WaylandWindow::registryListener = {
    global,
    [](void*, wl_registry*, std::uint32_t) {},
};

const wl_seat_listener WaylandWindow::seatListener = {
    [](void* data, wl_seat* seat, std::uint32_t caps) {
        auto* w = static_cast<WaylandWindow*>(data);
        // A keyboard that goes (the last one unplugged, a virtual one closed)
        // leaves its object dead: the one that comes later is a new one.
        if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !w->keyboard_) {
            w->keyboard_ = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(w->keyboard_, &keyboardListener, w);
        } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && w->keyboard_) {
            release(std::exchange(w->keyboard_, nullptr));
        }
        if ((caps & WL_SEAT_CAPABILITY_POINTER) && !w->pointer_) {
            w->pointer_ = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(w->pointer_, &pointerListener, w);
        } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && w->pointer_) {
            release(std::exchange(w->pointer_, nullptr));
        }
    },
    [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener WaylandWindow::keyboardListener = {
    keymap,
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {},
    [](void*, wl_keyboard*, std::uint32_t, wl_surface*) {},
    key,
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
       std::uint32_t group) {
        auto* w = static_cast<WaylandWindow*>(data);
        if (w->keyState_) xkb_state_update_mask(w->keyState_, depressed, latched, locked, 0, 0, group);
    },
    // The compositor sends each press once; repeating is the client's, and no key here repeats.
    [](void*, wl_keyboard*, std::int32_t, std::int32_t) {},
};

const wl_pointer_listener WaylandWindow::pointerListener = {
    [](void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
        auto* w = static_cast<WaylandWindow*>(data);
        // A screensaver shows no pointer.
        if (w->endOnInput_) wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
        w->pointerSeen(wl_fixed_to_int(x), wl_fixed_to_int(y));
    },
    [](void*, wl_pointer*, std::uint32_t, wl_surface*) {},
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        static_cast<WaylandWindow*>(data)->pointerSeen(wl_fixed_to_int(x), wl_fixed_to_int(y));
    },
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
        auto* w = static_cast<WaylandWindow*>(data);
        if (w->endOnInput_ && state == WL_POINTER_BUTTON_STATE_PRESSED) w->ended_ = true;
    },
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    [](void*, wl_pointer*) {},
    [](void*, wl_pointer*, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
    [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
};

const wl_output_listener WaylandWindow::outputListener = {
    [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*,
       const char*, std::int32_t) {},
    [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
        if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<WaylandWindow*>(data)->monitor_ = {width, height};
    },
    [](void* data, wl_output*) {
        // Moved to an output of another scale, or the output's scale changed:
        // the buffers follow, their pixels the output's.
        auto* w = static_cast<WaylandWindow*>(data);
        if (w->configured_ && w->outputScale_ != w->scale_) w->resize(w->logical_);
    },
    [](void* data, wl_output*, std::int32_t factor) {
        static_cast<WaylandWindow*>(data)->outputScale_ = std::max(1, factor);
    },
    [](void*, wl_output*, const char*) {},
    [](void*, wl_output*, const char*) {},
};

const wl_buffer_listener WaylandWindow::bufferListener = {
    [](void* data, wl_buffer*) { static_cast<Buffer*>(data)->busy = false; },
};

const wl_callback_listener WaylandWindow::frameListener = {
    [](void* data, wl_callback* callback, std::uint32_t) {
        auto* w = static_cast<WaylandWindow*>(data);
        wl_callback_destroy(callback);
        if (w->frameCallback_ == callback) w->frameCallback_ = nullptr;
    },
};

// libdecor's tables have room for more: set by name, the rest left empty.
libdecor_interface WaylandWindow::decorInterface = [] {
    libdecor_interface i{};
    // The compositor lacks what libdecor needs: no window comes.
    i.error = [](libdecor*, libdecor_error, const char*) { decorFailed = true; };
    return i;
}();

libdecor_frame_interface WaylandWindow::frameInterface = [] {
    libdecor_frame_interface i{};
    i.configure = configure;
    i.close = [](libdecor_frame*, void* data) { static_cast<WaylandWindow*>(data)->ended_ = true; };
    i.commit = [](libdecor_frame*, void* data) { wl_surface_commit(static_cast<WaylandWindow*>(data)->surface_); };
    i.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return i;
}();

void WaylandWindow::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                           std::uint32_t version) {
    auto* w = static_cast<WaylandWindow*>(data);
    const std::string_view i = interface;
    // damage_buffer came with version 4.
    if (i == wl_compositor_interface.name && version >= 4 && !w->compositor_) {
        w->compositor_ = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (i == wl_shm_interface.name && !w->shm_) {
        w->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (i == wl_seat_interface.name && !w->seat_) {
        w->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 5u)));
        wl_seat_add_listener(w->seat_, &seatListener, w);
    } else if (i == wl_output_interface.name && !w->output_) {
        w->output_ =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        wl_output_add_listener(w->output_, &outputListener, w);
    } else if (i == "xdg_wm_base") {
        w->shell_ = true;
    }
}

void WaylandWindow::configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    auto* w = static_cast<WaylandWindow*>(data);
    int width = 0, height = 0;
    // Maximized to the whole output, with nothing left for panels, is a
    // kiosk's window (cage): it gets no title bar, which cage would show
    // off the screen, since it places the surface without its frame.
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    if (libdecor_configuration_get_window_state(configuration, &state) && (state & LIBDECOR_WINDOW_STATE_MAXIMIZED) &&
        libdecor_frame_is_visible(frame) && w->monitor_.w > 0) {
        libdecor_frame_set_visibility(frame, false);
        if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) ||
            !(Size{width * w->outputScale_, height * w->outputScale_} == w->monitor_)) {
            libdecor_frame_set_visibility(frame, true);
        }
    }
    // None given: the size is ours to choose.
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height) || width <= 0 || height <= 0) {
        width = w->configured_ ? w->logical_.w : w->wanted_.w;
        height = w->configured_ ? w->logical_.h : w->wanted_.h;
    }
    libdecor_state* content = libdecor_state_new(width, height);
    libdecor_frame_commit(frame, content, configuration);
    libdecor_state_free(content);
    if (!w->configured_ || !(Size{width, height} == w->logical_)) w->resize({width, height});
    w->configured_ = true;
    w->mustCommit_ = true;
}

void WaylandWindow::keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* w = static_cast<WaylandWindow*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && w->xkb_) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            xkb_keymap* map = xkb_keymap_new_from_buffer(w->xkb_, static_cast<const char*>(text),
                                                         strnlen(static_cast<const char*>(text), size),
                                                         XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            munmap(text, size);
            if (map) {
                if (w->keyState_) xkb_state_unref(w->keyState_);
                if (w->keymap_) xkb_keymap_unref(w->keymap_);
                w->keymap_ = map;
                w->keyState_ = xkb_state_new(map);
            }
        }
    }
    ::close(fd);
}

void WaylandWindow::key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                        std::uint32_t state) {
    auto* w = static_cast<WaylandWindow*>(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    // A screensaver ends on any key, a lone shift too.
    if (w->endOnInput_) {
        w->ended_ = true;
        return;
    }
    xkb_keysym_t sym = 0;
    bool ctrl = false, shift = false, caps = false;
    if (w->keyState_) {
        // xkb numbers keys from 8: the X server's keycodes.
        const xkb_keycode_t code = key + 8;
        const xkb_keysym_t* syms = nullptr;
        const xkb_layout_index_t layout = xkb_state_key_get_layout(w->keyState_, code);
        if (xkb_keymap_key_get_syms_by_level(w->keymap_, code, layout, 0, &syms) > 0) sym = syms[0];
        // The keypad's digits as the lock has them.
        const xkb_keysym_t now = xkb_state_key_get_one_sym(w->keyState_, code);
        if (now >= XKB_KEY_KP_Space && now <= XKB_KEY_KP_9) sym = now;
        auto active = [&](const char* mod, xkb_state_component c) {
            return xkb_state_mod_name_is_active(w->keyState_, mod, c) > 0;
        };
        ctrl = active(XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE);
        shift = active(XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE);
        caps = active(XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED);
    }
    for (int c : keyCodes(keysym(sym, key, ctrl, shift, caps))) w->keys_.push_back(c);
}

void WaylandWindow::pointerSeen(int x, int y) {
    // Wayland tells no one where the pointer is outside the window: the move
    // counts from where the window first saw it.
    if (!endOnInput_) return;
    if (!pointerKnown_) {
        pointerKnown_ = true;
        pointerX_ = x;
        pointerY_ = y;
        return;
    }
    const long dx = x - pointerX_, dy = y - pointerY_;
    if (dx * dx + dy * dy > kPointerSlack * kPointerSlack) ended_ = true;
}

bool WaylandWindow::dispatch(Time until) {
    if (lost_) return false;
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) return !(lost_ = true);
    // A compositor that stopped reading leaves the rest for later.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display_);
        return !(lost_ = true);
    }
    const timespec ts = span(std::clamp(until - now(), Time::zero(), Time{kSlice}));
    pollfd p{wl_display_get_fd(display_), POLLIN, 0};
    if (ppoll(&p, 1, &ts, nullptr) > 0) {
        if (wl_display_read_events(display_) < 0) return !(lost_ = true);
    } else {
        wl_display_cancel_read(display_);
    }
    if (wl_display_dispatch_pending(display_) < 0 || wl_display_get_error(display_) != 0) lost_ = true;
    return !lost_;
}

bool WaylandWindow::roundtrip(std::string& why) {
    bool done = false;
    static const wl_callback_listener doneListener = {
        [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback* sync = wl_display_sync(display_);
    wl_callback_add_listener(sync, &doneListener, &done);
    const Time until = now() + kAnswerLimit;
    while (!done) {
        if (process::stopSignal() != 0) {
            why = "stopped by signal " + std::to_string(process::stopSignal());
        } else if (!dispatch(until)) {
            why = "lost the display " + process::quote(displayName_);
        } else if (now() >= until && !done) {
            why = "the Wayland compositor " + process::quote(displayName_) + " does not answer";
        } else {
            continue;
        }
        wl_callback_destroy(sync);
        return false;
    }
    wl_callback_destroy(sync);
    return true;
}

bool WaylandWindow::open(bool& fallBack, std::string& why) {
    fallBack = false;
    // Where there is no socket to look for, libwayland would say so on stderr.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name && *name != '/' && !isSet("XDG_RUNTIME_DIR")) {
        fallBack = true;
        why = "XDG_RUNTIME_DIR is not set";
        return false;
    }
    display_ = wl_display_connect(nullptr);
    if (!display_) {
        fallBack = true;
        why = "cannot connect to the Wayland compositor " + process::quote(displayName_);
        return false;
    }
    // libdecor waits on the compositor in calls of its own, where no stop signal is looked at.
    watchdog_ = std::make_unique<Watchdog>(
        displayServers(nullptr, std::getenv("WAYLAND_DISPLAY"), std::getenv("XDG_RUNTIME_DIR")));
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The globals, then what the seat and the output say of themselves.
    if (!roundtrip(why) || !roundtrip(why)) return false;
    if (!compositor_ || !shm_ || !shell_) {
        fallBack = true;
        why = "the Wayland compositor has no wl_shm or xdg_wm_base";
        return false;
    }
    decor_ = libdecor_new(display_, &decorInterface);
    if (!decor_) {
        fallBack = true;
        why = "libdecor cannot start";
        return false;
    }
    // libdecor is ready once the compositor has answered it: before, its frames have no toplevel.
    if (!roundtrip(why)) return false;
    surface_ = wl_compositor_create_surface(compositor_);
    frame_ = libdecor_decorate(decor_, surface_, &frameInterface, this);
    if (!frame_) {
        fallBack = true;
        why = "libdecor cannot make a window";
        return false;
    }
    const Size shape = shownShape(screen_, settings_.squarePixels);
    const Size room{monitor_.w - kDecorRoom.w * outputScale_, monitor_.h - kDecorRoom.h * outputScale_};
    const int scale = settings_.scale > 0 ? settings_.scale : monitor_.w > 0 ? fitScale(shape, room) : 1;
    // In window units, rounded up: the buffer then holds the picture whole.
    wanted_ = {(shape.w * scale + outputScale_ - 1) / outputScale_,
               (shape.h * scale + outputScale_ - 1) / outputScale_};
    libdecor_frame_set_title(frame_, "demo3d");
    libdecor_frame_set_app_id(frame_, "demo3d");
    libdecor_frame_set_min_content_size(frame_, 1, 1);
    // Mapping makes the toplevel that fullscreen is asked of; the first commit comes after both.
    libdecor_frame_map(frame_);
    if (settings_.fullscreen) libdecor_frame_set_fullscreen(frame_, nullptr);
    endOnInput_ = settings_.screensaver;
    // The window is shown once the compositor has said how large, and a first picture is there.
    const Time until = now() + kAnswerLimit;
    while (!configured_) {
        if (process::stopSignal() != 0) {
            why = "stopped by signal " + std::to_string(process::stopSignal());
            return false;
        }
        if (decorFailed) {
            fallBack = true;
            why = "libdecor cannot make a window on this compositor";
            return false;
        }
        if (!dispatch(until)) {
            why = "lost the display " + process::quote(displayName_);
            return false;
        }
        if (now() >= until) {
            why = "the Wayland compositor " + process::quote(displayName_) + " shows no window";
            return false;
        }
    }
    send();
    return true;
}

void WaylandWindow::resize(Size window) {
    buffers_.clear();
    logical_ = window;
    scale_ = outputScale_;
    scaleSent_ = false;
    size_ = {window.w * scale_, window.h * scale_};
    const Plan p = wholePixelPlan(screen_, settings_.squarePixels, size_);
    scaler_ = Scaler(screen_, p.dest, p.nearest);
    markAll();
}

void WaylandWindow::markAll() {
    wholeDamage_ = true;
    damage_.clear();
    for (auto& b : buffers_) {
        b->whole = true;
        b->stale.clear();
    }
}

// Rectangles pile up while the compositor holds a frame back: merged into
// the tiles they touch, they stay few; only past that all of it is redone.
bool WaylandWindow::keep(std::vector<Rect>& rects, Rect r) const {
    rects.push_back(r);
    if (rects.size() <= kMostRects) return true;
    rects = coarsen(rects, size_.w, size_.h, kSendTile);
    return rects.size() <= kMostRects;
}

void WaylandWindow::addDamage(Rect r) {
    if (r.w <= 0 || r.h <= 0) return;
    if (!wholeDamage_ && !keep(damage_, r)) {
        wholeDamage_ = true;
        damage_.clear();
    }
    for (auto& b : buffers_) {
        if (b->whole || keep(b->stale, r)) continue;
        b->whole = true;
        b->stale.clear();
    }
}

Buffer* WaylandWindow::freeBuffer() {
    for (auto& b : buffers_)
        if (!b->busy) return b.get();
    if (buffers_.size() >= kMostBuffers || size_.w <= 0 || size_.h <= 0) return nullptr;
    const int stride = size_.w * 4;
    auto b = std::make_unique<Buffer>();
    b->bytes = static_cast<std::size_t>(stride) * size_.h;
    const int fd = memfd_create("demo3d", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* pixels = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    b->pixels = static_cast<std::uint32_t*>(pixels);
    wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<std::int32_t>(b->bytes));
    b->buffer = wl_shm_pool_create_buffer(pool, 0, size_.w, size_.h, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_buffer_add_listener(b->buffer, &bufferListener, b.get());
    buffers_.push_back(std::move(b));
    return buffers_.back().get();
}

void WaylandWindow::draw(Buffer& b) {
    const int pitch = size_.w * 4;
    if (b.whole) {
        // Black bars where the picture leaves room, then all of it.
        if (!(scaler_.dest() == Rect{0, 0, size_.w, size_.h}) || !shownValid_) {
            std::fill_n(b.pixels, static_cast<std::size_t>(size_.w) * size_.h, lut_[0]);
        }
        if (shownValid_) scaler_.draw(shown_.data(), scaler_.dest(), b.pixels, pitch, lut_);
    } else {
        scaler_.draw(shown_.data(), b.stale, b.pixels, pitch, size_.h, lut_);
    }
    b.whole = false;
    b.stale.clear();
}

void WaylandWindow::send() {
    if (!configured_ || lost_) return;
    const bool changed = wholeDamage_ || !damage_.empty();
    // Drawn at the compositor's pace: none while it has not shown the last
    // frame (nor while the window is hidden, where it asks for none).
    if (changed && (!frameCallback_ || mustCommit_)) {
        if (Buffer* b = freeBuffer()) {
            draw(*b);
            if (!scaleSent_) wl_surface_set_buffer_scale(surface_, scale_);
            scaleSent_ = true;
            wl_surface_attach(surface_, b->buffer, 0, 0);
            if (wholeDamage_) {
                wl_surface_damage_buffer(surface_, 0, 0, size_.w, size_.h);
                bytesSent_ += static_cast<std::uint64_t>(size_.w) * size_.h * 4;
            } else {
                for (const Rect& o : coarsen(damage_, size_.w, size_.h, kSendTile)) {
                    wl_surface_damage_buffer(surface_, o.x, o.y, o.w, o.h);
                    bytesSent_ += static_cast<std::uint64_t>(o.w) * o.h * 4;
                }
            }
            damage_.clear();
            wholeDamage_ = false;
            b->busy = true;
            if (frameCallback_) wl_callback_destroy(frameCallback_);
            frameCallback_ = wl_surface_frame(surface_);
            wl_callback_add_listener(frameCallback_, &frameListener, this);
            wl_surface_commit(surface_);
            mustCommit_ = false;
        }
    }
    if (mustCommit_) {
        wl_surface_commit(surface_);
        mustCommit_ = false;
    }
    wl_display_flush(display_);
}

void WaylandWindow::present(const Framebuffer& screen, Phase /*phase*/) {
    const std::vector<std::uint8_t>& now = screen.pixels();
    if (!shownValid_) {
        shown_ = now;
        shownValid_ = true;
        markAll();
    } else {
        drawn_ = takeChanges(shown_, now, screen_.w, screen_.h);
        if (drawn_.empty()) return;
        if (configured_)
            for (const Rect& r : drawn_) addDamage(scaler_.shows(r));
    }
    ++frames_;
    send();
}

void WaylandWindow::pump(KeyQueue& keys, Time until) {
    if (!display_) return;
    const bool connected = dispatch(until);
    for (int c : keys_) keys.push(c);
    keys_.clear();
    if (ended_) throw HostStop{0, ""};
    if (!connected) {
        // A signal that cut the connection (see Watchdog) is the run's end, not the display's.
        if (process::stopSignal() != 0) return;
        throw HostStop{kStatusDisplayLost, "lost the display " + process::quote(displayName_)};
    }
    send();
}

void WaylandWindow::wait(Time deadline, bool untilKey, KeyQueue& keys) {
    if (!display_) return;
    pump(keys, now());
    for (;;) {
        if (untilKey && !keys.empty()) return;
        if (process::stopSignal() != 0 || lost_) return;
        if (deadline <= now()) return;
        pump(keys, deadline);
    }
}

void WaylandWindow::close() {
    if (!display_) return;
    if (frames_ > 0) tellPresentCost(frames_, bytesSent_);
    frames_ = 0;
    // Ended by a stop signal or with the compositor gone, nothing is taken
    // down: libdecor may wait on a compositor that is stopped. The compositor
    // frees what was ours when the connection closes.
    if (process::stopSignal() == 0 && !lost_) {
        buffers_.clear();
        if (frameCallback_) wl_callback_destroy(frameCallback_);
        if (frame_) libdecor_frame_unref(frame_);
        if (surface_) wl_surface_destroy(surface_);
        if (decor_) libdecor_unref(decor_);
        if (keyboard_) release(keyboard_);
        if (pointer_) release(pointer_);
        if (seat_) wl_seat_destroy(seat_);
        if (output_) wl_output_destroy(output_);
        if (shm_) wl_shm_destroy(shm_);
        if (compositor_) wl_compositor_destroy(compositor_);
        if (registry_) wl_registry_destroy(registry_);
        wl_display_flush(display_);
    } else {
        // Their memory only, the requests never sent.
        for (auto& b : buffers_) b->buffer = nullptr;
        buffers_.clear();
    }
    frameCallback_ = nullptr;
    frame_ = nullptr;
    surface_ = nullptr;
    decor_ = nullptr;
    keyboard_ = nullptr;
    pointer_ = nullptr;
    seat_ = nullptr;
    output_ = nullptr;
    shm_ = nullptr;
    compositor_ = nullptr;
    registry_ = nullptr;
    wl_display_disconnect(std::exchange(display_, nullptr));
    if (keyState_) xkb_state_unref(std::exchange(keyState_, nullptr));
    if (keymap_) xkb_keymap_unref(std::exchange(keymap_, nullptr));
    if (xkb_) xkb_context_unref(std::exchange(xkb_, nullptr));
    watchdog_.reset();
}

}  // namespace

bool waylandWanted(const WindowSettings& settings) {
    if (settings.windowId != 0 || settings.rootWindow || !isSet("WAYLAND_DISPLAY")) return false;
    const char* choice = std::getenv("DEMO3D_WAYLAND");
    if (choice && std::string_view(choice) == "sdl") return false;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return !isSet("DISPLAY") || (driver && std::string_view(driver) == "wayland");
}

std::unique_ptr<Backend> openWaylandWindow(const WindowSettings& settings, int width, int height, bool& fallBack,
                                           std::string& why) {
    auto window = std::make_unique<WaylandWindow>(settings, width, height);
    if (!window->open(fallBack, why)) return nullptr;
    return window;
}

}  // namespace demo3d::display
