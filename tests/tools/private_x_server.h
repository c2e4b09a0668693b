#pragma once
// An Xvfb of the size and extensions one test needs, for a test that wants another screen than
// the one every x11 test gets (tests/tools/own_x_server.sh), or several servers in turn. The
// constructor points DISPLAY at it; the destructor stops it and restores DISPLAY. Also: windows
// painted in one colour, and commands run against the server.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/x11/display_lifetime.h"

extern char** environ;

namespace kvtest {

class PrivateXServer {
public:
    // extraArguments go to Xvfb (for example {"-extension", "Composite"} to turn one off).
    PrivateXServer(int width, int height, std::vector<std::string> extraArguments = {}) {
        const char* old = std::getenv("DISPLAY");
        hadDisplay_ = old != nullptr;
        if (old) oldDisplay_ = old;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);  // -displayfd 3
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<const char*> argv = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen.c_str(),
                                         "-noreset", "-nolisten", "tcp"};
        for (const std::string& argument : extraArguments) argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        // The server writes its display number once it accepts clients.
        while (pid_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
    }

    ~PrivateXServer() {
        Stop();
        if (hadDisplay_) setenv("DISPLAY", oldDisplay_.c_str(), 1);
        else unsetenv("DISPLAY");
    }

    bool Ok() const { return !display_.empty(); }
    const std::string& Name() const { return display_; }

    // Ends the server (for tests of a server that goes away).
    void Stop() {
        if (probeDisplay_) {
            platform::x11::CloseDisplay(probeDisplay_);
            probeDisplay_ = nullptr;
        }
        if (wmPid_ > 0) {
            kill(wmPid_, SIGTERM);
            waitpid(wmPid_, nullptr, 0);
            wmPid_ = -1;
        }
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Starts openbox on this server, ended with the server; true once it manages windows.
    bool StartWindowManager() {
        const char* argv[] = {"/usr/bin/openbox", "--sm-disable", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool started =
            posix_spawn(&wmPid_, argv[0], &actions, nullptr, const_cast<char**>(argv), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        // A map request that reaches openbox while it starts up may be dropped: a probe window is
        // mapped again until openbox lists it as a client.
        Display* display = started ? platform::x11::OpenDisplay() : nullptr;
        if (!display) return false;
        const Window probe = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 10, 10, 0, 0, 0);
        bool managed = false;
        for (int i = 0; i < 200 && !managed; ++i) {
            XMapWindow(display, probe);
            XSync(display, False);
            usleep(50000);
            managed = ClientCount(display) > 0;
        }
        XDestroyWindow(display, probe);
        XSync(display, False);
        // Kept open until the server stops: a new client would get the same window ids, and
        // openbox would take a test's window for the probe.
        probeDisplay_ = display;
        return managed;
    }

    // Runs a command line (xrandr, xdotool) against this server; its exit status.
    static int Run(const std::string& command) { return std::system(command.c_str()); }

private:
    static unsigned long ClientCount(Display* display) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_CLIENT_LIST", False), 0,
                           1024, False, XA_WINDOW, &type, &format, &count, &after, &data);
        if (data) XFree(data);
        return count;
    }

    pid_t pid_ = -1;
    pid_t wmPid_ = -1;
    Display* probeDisplay_ = nullptr;
    std::string display_;
    bool hadDisplay_ = false;
    std::string oldDisplay_;
};

// A window painted in one colour (0xRRGGBB), mapped and drawn when the constructor returns (a
// managed window is mapped by its window manager a little later). The server paints the
// background itself, so the window needs no redraw. Override-redirect windows bypass a window
// manager and are no application windows; managed ones are, and carry a title.
class ColourWindow {
public:
    ColourWindow(int x, int y, int width, int height, uint32_t rgb, const char* title = nullptr)
        : display_(platform::x11::OpenDisplay()) {
        if (!display_) return;
        XSetWindowAttributes attributes{};
        attributes.override_redirect = title ? False : True;
        attributes.background_pixel = rgb;
        window_ = XCreateWindow(display_, DefaultRootWindow(display_), x, y, unsigned(width), unsigned(height), 0,
                                CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                                &attributes);
        if (title) XStoreName(display_, window_, title);
        XMapRaised(display_, window_);
        XSync(display_, False);
    }
    ~ColourWindow() {
        if (!display_) return;
        if (window_) XDestroyWindow(display_, window_);
        platform::x11::CloseDisplay(display_);
    }
    ColourWindow(const ColourWindow&) = delete;
    ColourWindow& operator=(const ColourWindow&) = delete;

    Display* display() const { return display_; }
    Window window() const { return window_; }
    // Sets a 32-bit property of atoms or cardinals, as a window manager or the client would.
    void SetProperty(const char* name, const char* type, std::vector<long> values) {
        XChangeProperty(display_, window_, XInternAtom(display_, name, False), XInternAtom(display_, type, False), 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(values.data()), int(values.size()));
        XSync(display_, False);
    }
    long Atom(const char* name) const { return long(XInternAtom(display_, name, False)); }
    void Resize(int width, int height) {
        XResizeWindow(display_, window_, unsigned(width), unsigned(height));
        XSync(display_, False);
    }
    void Unmap() {
        XUnmapWindow(display_, window_);
        XSync(display_, False);
    }
    void Destroy() {
        XDestroyWindow(display_, window_);
        XSync(display_, False);
        window_ = 0;
    }
    void Repaint(uint32_t rgb) {
        XSetWindowBackground(display_, window_, rgb);
        XClearWindow(display_, window_);
        XSync(display_, False);
    }

private:
    Display* display_;
    Window window_ = 0;
};

}  // namespace kvtest
