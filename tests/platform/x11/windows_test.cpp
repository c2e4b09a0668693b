// The window list and its filter on a private Xvfb, without a window manager and with the
// properties a window manager would set written by the test itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/x11/connection.h"
#include "platform/x11/windows.h"
// After gtest: Xlib's macros (None, Bool) would break its headers.
#include "tests/tools/private_x_server.h"
#include "tests/tools/wait_for.h"

namespace {

using platform::x11::WindowFacts;

// The four flags of each row stand for mapped, minimised, desktop or dock, and on another desktop,
// in that order. Each refused row breaks one condition. Being minimised is not a reason for
// refusal.
TEST(CapturableWindow, FilterTable) {
    struct Case {
        const char* what;
        WindowFacts facts;
        bool offered;
    } cases[] = {
        {"normal", {1, "Editor", "Edit", true, false, false, false}, true},
        {"minimised", {1, "Editor", "Edit", true, true, false, false}, true},
        {"untitled", {1, "", "Edit", true, false, false, false}, false},
        {"desktop or dock", {1, "Panel", "Panel", true, false, true, false}, false},
        {"unmapped", {1, "Editor", "Edit", false, false, false, false}, false},
        {"on another desktop", {1, "Editor", "Edit", true, false, false, true}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::x11::IsCapturable(c.facts), c.offered) << c.what;
}

// Looks for the id at any position, so checks made with it don't depend on the list's order.
bool Listed(const std::vector<WindowFacts>& list, uint64_t id) {
    return std::any_of(list.begin(), list.end(), [&](const WindowFacts& w) { return w.id == id; });
}

TEST(WindowList, WithoutAWindowManagerOffersTitledViewableApplicationWindows) {
    kvtest::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok());
    kvtest::ColourWindow normal(0, 0, 50, 50, 0xFF0000, "Editor");
    // The UTF-8 title of EWMH wins over the Latin-1 WM_NAME.
    const std::string title = "\xC3\x89" "diteur";
    // Format 8 counts bytes: the title has 8, since its first letter takes two. The literal is
    // split in two because the hex escape would otherwise take the "d" after it as a further
    // digit.
    XChangeProperty(normal.display(), normal.window(), XInternAtom(normal.display(), "_NET_WM_NAME", False),
                    XInternAtom(normal.display(), "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    // Waits until the server has handled the title. The list is read over another connection,
    // which could otherwise still see the old one.
    XSync(normal.display(), False);
    kvtest::ColourWindow untitled(60, 0, 50, 50, 0x00FF00, "");
    kvtest::ColourWindow menu(120, 0, 50, 50, 0x0000FF);  // override-redirect
    kvtest::ColourWindow dock(180, 0, 50, 50, 0xFFFFFF, "Panel");
    // The type only matters to the second filter: the dock must appear among the top-level windows
    // but not among the capturable ones.
    dock.SetProperty("_NET_WM_WINDOW_TYPE", "ATOM", {dock.Atom("_NET_WM_WINDOW_TYPE_DOCK")});
    kvtest::ColourWindow hidden(240, 0, 50, 50, 0xFFFFFF, "Hidden");
    hidden.Unmap();

    platform::x11::Connection x;
    // The untitled, override-redirect and unmapped windows are already left out at this stage,
    // without any client list to go by.
    const auto all = platform::x11::ListTopLevelWindows(x);
    EXPECT_TRUE(Listed(all, normal.window()));
    EXPECT_TRUE(Listed(all, dock.window()));
    EXPECT_FALSE(Listed(all, untitled.window()));
    EXPECT_FALSE(Listed(all, menu.window()));
    EXPECT_FALSE(Listed(all, hidden.window()));

    const auto offered = platform::x11::ListCapturableWindows(x);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].id, normal.window());
    EXPECT_EQ(offered[0].title, title);
    // Only two windows pass the first list, the normal one and then the dock, which makes the
    // dock's index 1.
    EXPECT_EQ(all[1].title, "Panel");
}

TEST(WindowList, FollowsTheWindowManagersClientList) {
    kvtest::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok());
    kvtest::ColourWindow first(0, 0, 50, 50, 0xFF0000, "First");
    kvtest::ColourWindow minimised(60, 0, 50, 50, 0x00FF00, "Minimised");
    kvtest::ColourWindow elsewhere(120, 0, 50, 50, 0x0000FF, "Elsewhere");
    kvtest::ColourWindow unlisted(180, 0, 50, 50, 0x0000FF, "Unlisted");
    // What a window manager sets: the client list (in its order), a minimised window's states,
    // the shown desktop and each window's desktop.
    Display* display = first.display();
    const Window root = DefaultRootWindow(display);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The order is the
    // reverse of the windows' creation, so the checks below can tell the property's order from the
    // order of creation.
    const long clients[] = {long(elsewhere.window()), long(minimised.window()), long(first.window())};
    XChangeProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(clients), 3);
    const long currentDesktop = 0;
    XChangeProperty(display, root, XInternAtom(display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&currentDesktop), 1);
    // The root properties must have reached the server before the other connection reads them.
    XSync(display, False);
    minimised.SetProperty("WM_STATE", "WM_STATE", {IconicState, 0});
    minimised.SetProperty("_NET_WM_STATE", "ATOM", {minimised.Atom("_NET_WM_STATE_HIDDEN")});
    // The window really is unmapped now, yet its facts must still say mapped: the minimised states
    // written above set it apart from a window that is merely hidden.
    minimised.Unmap();
    // Desktop 1 differs from the current desktop 0 set on the root, so this window counts as being
    // elsewhere.
    elsewhere.SetProperty("_NET_WM_DESKTOP", "CARDINAL", {1});
    first.SetProperty("_NET_WM_DESKTOP", "CARDINAL", {0xFFFFFFFF});  // on every desktop

    platform::x11::Connection x;
    const auto all = platform::x11::ListTopLevelWindows(x);
    // Four windows exist, but the one missing from the client list must not be reported.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].id, elsewhere.window());
    EXPECT_TRUE(all[0].otherDesktop);
    EXPECT_TRUE(all[1].minimised);
    EXPECT_TRUE(all[1].mapped);
    EXPECT_FALSE(all[2].otherDesktop);
    // Of the three listed windows the one on desktop 1 drops out. The other two keep their order,
    // with the minimised one first.
    const auto offered = platform::x11::ListCapturableWindows(x);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].id, minimised.window());
    EXPECT_EQ(offered[1].id, first.window());
}

TEST(WindowList, UnderARealWindowManagerMinimisedWindowsStayListedAndShowAgain) {
    kvtest::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok());
    ASSERT_TRUE(server.StartWindowManager());
    kvtest::ColourWindow window(20, 20, 120, 80, 0xFF0000, "Managed");
    platform::x11::Connection x;
    const uint64_t id = window.window();
    // The window manager handles a new window in its own time, so the list is polled until the
    // window turns up.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return Listed(platform::x11::ListCapturableWindows(x), id); }));
    ASSERT_EQ(server.Run("xdotool windowminimize --sync " + std::to_string(id)), 0);
    // The manager marks the window hidden before it unmaps it; a map sent in between would be
    // lost, so wait until the window is off the screen too.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        // The order of the conditions matters: the facts are empty if the window can't be read,
        // and the attributes count only after XGetWindowAttributes has succeeded. Comparing with
        // IsViewable also covers a window whose own map state is set but whose parent is unmapped.
        auto f = platform::x11::ReadWindowFacts(x, id);
        XWindowAttributes attributes{};
        return f && f->minimised && XGetWindowAttributes(x.Get(), Window(id), &attributes) &&
               attributes.map_state != IsViewable;
    }));
    EXPECT_TRUE(Listed(platform::x11::ListCapturableWindows(x), id));
    // The size is that of the window's own area, 120x80 as created, and it can still be read while
    // the window is minimised.
    EXPECT_EQ(*platform::x11::WindowSize(x, id), (platform::gfx::SizeI{120, 80}));
    platform::x11::ShowWindowWithoutActivating(x, id);
    // Showing the window also goes through the window manager, so the end of the minimised state
    // is waited for as well.
    EXPECT_TRUE(kvtest::WaitUntil([&] { auto f = platform::x11::ReadWindowFacts(x, id); return f && !f->minimised; }));
}

TEST(WindowFacts, AGoneWindowHasNoneAndItsSizeIsKeptWhileUnmapped) {
    kvtest::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok());
    kvtest::ColourWindow window(0, 0, 120, 80, 0xFF0000, "Window");
    platform::x11::Connection x;
    window.Unmap();
    const auto size = platform::x11::WindowSize(x, window.window());
    ASSERT_TRUE(size);
    EXPECT_EQ(*size, (platform::gfx::SizeI{120, 80}));
    // The id is saved first, as it is needed after the window has been destroyed.
    const uint64_t id = window.window();
    window.Destroy();
    EXPECT_FALSE(platform::x11::WindowAlive(x, id));
    EXPECT_FALSE(platform::x11::ReadWindowFacts(x, id));
    // Zero is no window in X, so it must count as gone too.
    EXPECT_FALSE(platform::x11::WindowAlive(x, 0));
}

}  // namespace

// A window is own when its process id is ours and its machine name, if it has one, is this host's.
// The number alone can't decide it, since two machines may use the same one.
TEST(WindowList, OwnWindowsCarryThisProcessIdFromThisMachine) {
    kvtest::PrivateXServer server(640, 480);
    ASSERT_TRUE(server.Ok());
    char host[256] = {};
    // The last byte is never handed to gethostname and stays zero, so the name is terminated even
    // if it was cut short.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    struct Case {
        const char* what;
        long pid;  // 0: none set
        const char* machine;
        bool own;
    } cases[] = {
        {"no process id", 0, nullptr, false},
        {"ours, no machine", long(getpid()), nullptr, true},
        {"ours, this machine", long(getpid()), host, true},
        {"our number on another machine", long(getpid()), "elsewhere.example", false},
        {"another process", long(getpid()) + 1, host, false},
    };
    platform::x11::Connection x;
    for (const Case& c : cases) {
        // Each row gets a new window, so no property of an earlier row carries over. A row without
        // a process id or machine name leaves that property unwritten.
        kvtest::ColourWindow window(0, 0, 50, 50, 0xFF0000, "Window");
        if (c.pid) window.SetProperty("_NET_WM_PID", "CARDINAL", {c.pid});
        if (c.machine) {
            XChangeProperty(window.display(), window.window(), XInternAtom(window.display(), "WM_CLIENT_MACHINE", False),
                            XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(c.machine),
                            int(strlen(c.machine)));
            // Needed because the facts are read over a different connection than the one that
            // wrote the machine name.
            XSync(window.display(), False);
        }
        const auto facts = platform::x11::ReadWindowFacts(x, window.window());
        ASSERT_TRUE(facts) << c.what;
        EXPECT_EQ(facts->own, c.own) << c.what;
    }
}
