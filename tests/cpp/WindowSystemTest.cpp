// The window-system emulation: classes, a window's message loop fed by the broadcast folder,
// messages sent from another thread, and windows of an ended thread.
#include "platform/WindowSystem.h"
#include "platform/BroadcastFolderSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace Mod::Platform;
namespace fs = std::filesystem;

namespace {

// Drives the emulated window system from two threads: a listener creates a window and runs its
// message loop, while the test thread writes broadcast files and sends messages. The window
// procedure records device changes and the destruction in a shared list, which the test thread
// polls under the mutex and compares as a whole once the listener has ended. Another test covers
// windows whose thread has ended and creations that fail. The fixture names the watched folder
// through an environment variable and clears the shared state before each test.
std::mutex seenMutex;
std::vector<std::pair<uint32_t, uint32_t>> seen; // message, unit mask of WM_DEVICECHANGE
std::atomic<bool> refuseCreation{false};

intptr_t recordingProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
    case WM_NCCREATE:
        // Answering 0 refuses the creation, and createWindow then returns 0.
        return refuseCreation ? 0 : 1;
    case WM_DEVICECHANGE: {
        std::lock_guard<std::mutex> guard(seenMutex);
        // Copies the mask out of the message data, so the record holds no pointer into it.
        seen.emplace_back(static_cast<uint32_t>(wParam),
                          reinterpret_cast<const DevBroadcastVolume*>(lParam)->unitMask);
        return 0;
    }
    case WM_DESTROY: {
        std::lock_guard<std::mutex> guard(seenMutex);
        seen.emplace_back(WM_DESTROY, 0);
        // Makes getMessage return 0, which ends the listener's loop; without it the join would
        // never return.
        postQuitMessage(0);
        return 0;
    }
    default:
        return defWindowProc(window, message, wParam, lParam);
    }
}

size_t seenCount() {
    std::lock_guard<std::mutex> guard(seenMutex);
    return seen.size();
}

bool waitFor(size_t count) {
    // Waits up to 200 x 10 ms, about two seconds, and returns as soon as the count is reached.
    for (int i = 0; i < 200 && seenCount() < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return seenCount() >= count;
}

class WindowSystem : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("modkez-broadcasts-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        ::setenv(kDeviceBroadcastsVariable, folder.c_str(), 1);
        seen.clear();
        refuseCreation = false;
    }
    void TearDown() override {
        ::unsetenv(kDeviceBroadcastsVariable);
        fs::remove_all(folder);
    }
    fs::path folder;
};

} // namespace

TEST_F(WindowSystem, LoopHearsBroadcastsAndEndsOnClose) {
    ASSERT_NE(registerWindowClass(u"TestListener", recordingProc), 0);
    EXPECT_EQ(registerWindowClass(u"TestListener", recordingProc), 0) << "a second class";
    std::promise<WindowHandle> created;
    std::thread listener([&] {
        // Created on the listener thread because a window's messages are handled by the thread
        // that made it; the promise hands the handle to the test.
        const WindowHandle window = createWindow(u"TestListener", WS_OVERLAPPEDWINDOW, nullptr);
        created.set_value(window);
        WindowMessage message;
        while (getMessage(message, window) > 0)
            dispatchMessage(message);
    });
    const WindowHandle window = created.get_future().get();
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(unregisterWindowClass(u"TestListener")) << "its window exists";

    std::ofstream(folder / ".partial") << "arrival A\n"; // ignored
    // The middle line is skipped and the last counts without a line end, so two entries are
    // expected.
    std::ofstream(folder / "one") << "arrival E\nnot a broadcast\nremoval mask=0x20";
    ASSERT_TRUE(waitFor(2));
    EXPECT_FALSE(fs::exists(folder / "one")) << "a read file is deleted";
    EXPECT_TRUE(fs::exists(folder / ".partial"));

    EXPECT_EQ(sendMessage(window, WM_CLOSE, 0, 0), 0);
    listener.join();
    EXPECT_EQ(sendMessage(window, WM_CLOSE, 0, 0), 0) << "the window is gone";
    EXPECT_TRUE(unregisterWindowClass(u"TestListener"));
    // Drive letters count from A as bit 0, so E is bit 4, or 0x10; the removal gives its mask
    // directly.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {DBT_DEVICEARRIVAL, 1u << 4}, {DBT_DEVICEREMOVECOMPLETE, 0x20}, {WM_DESTROY, 0}};
    EXPECT_EQ(seen, expected);
}

TEST_F(WindowSystem, WindowsOfAnEndedThreadAreGone) {
    ASSERT_NE(registerWindowClass(u"TestEnded", recordingProc), 0);
    WindowHandle window = 0;
    std::thread([&] { window = createWindow(u"TestEnded", 0, nullptr); }).join();
    ASSERT_NE(window, 0u);
    // No thread runs its loop: the send answers at once instead of waiting forever.
    EXPECT_EQ(sendMessage(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(unregisterWindowClass(u"TestEnded"));

    ASSERT_NE(registerWindowClass(u"TestRefused", recordingProc), 0);
    refuseCreation = true;
    EXPECT_EQ(createWindow(u"TestRefused", 0, nullptr), 0u);
    EXPECT_EQ(createWindow(u"NoSuchClass", 0, nullptr), 0u);
    // Succeeds only if the refused creation left no window of the class behind.
    EXPECT_TRUE(unregisterWindowClass(u"TestRefused"));
    WindowMessage message;
    EXPECT_EQ(getMessage(message, 12345), -1);
}
