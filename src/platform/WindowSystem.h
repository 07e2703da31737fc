// What the device-change listener uses of a window system: window classes, hidden top-level
// windows with a message queue per thread, their window procedures, a message loop that also
// waits for device-change broadcasts, and messages sent from other threads.
//
// A window belongs to the thread that created it; only that thread runs its procedure, from
// createWindow, getMessage, dispatchMessage, sendMessage or destroyWindow. Every top-level
// window hears the device-change broadcasts of two sources, opened when it is created: the
// broadcast folder of tests (BroadcastFolderSource.h) and udev (UdevVolumeSource.h); each
// arrives as WM_DEVICECHANGE with the event as wParam and a DevBroadcastVolume as lParam.
// When a thread ends, its windows are gone (without messages) and a message sent to them
// answers 0.
#pragma once
#include "platform/WindowMessages.h"

#include <cstdint>
#include <string>

namespace Mod::Platform {

using WindowHandle = uintptr_t; // 0: no window
using DeviceNotificationHandle = uintptr_t;
using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam);

struct WindowMessage {
    WindowHandle window = 0;
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The class's atom; 0 when a class of that name exists already.
uint16_t registerWindowClass(const std::u16string& name, WindowProcedure procedure);
// False when there is no such class or a window of it still exists.
bool unregisterWindowClass(const std::u16string& name);

// Creates a window of the class on the calling thread: WM_NCCREATE (0 fails the creation),
// then WM_CREATE (-1 fails it after WM_DESTROY), both with a CreateStruct holding createParams.
// 0 on failure.
WindowHandle createWindow(const std::u16string& className, uint32_t style, void* createParams);

// On the window's thread: runs the messages sent to the thread's windows and waits for the
// next broadcast to the window. 1 with a message to dispatch, 0 after postQuitMessage (the
// message is WM_QUIT), -1 when the window is not one of this thread's.
int getMessage(WindowMessage& message, WindowHandle window);
// Runs the message's window procedure; the lParam of a broadcast is valid until the next
// getMessage of the thread.
intptr_t dispatchMessage(const WindowMessage& message);
// The default handling: WM_NCCREATE answers 1, WM_CLOSE destroys the window, the rest 0.
intptr_t defWindowProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Makes the calling thread's next getMessage answer 0.
void postQuitMessage(int exitCode);
// Runs the window's procedure and answers its result: directly on the window's thread, else
// by the window's thread (waiting until it has). 0 when the window or its thread is gone.
intptr_t sendMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// On the window's thread: WM_DESTROY, then the window is gone. False elsewhere.
bool destroyWindow(WindowHandle window);

// A registration for device-interface broadcasts (a DevBroadcastDeviceInterface filter);
// 0 when the window does not exist or the filter is not a device-interface filter.
DeviceNotificationHandle registerDeviceNotification(WindowHandle window, const void* filter);
bool unregisterDeviceNotification(DeviceNotificationHandle handle);

} // namespace Mod::Platform
