// Every message between a process and simhost, declared once. The table below is the whole
// protocol: each row names a message, its number on the wire, who sends it, what answers it, which
// part of simhost handles it, and its fields in wire order. The structs, the encoder, the decoder
// and simhost's dispatch are generated from it, so a new request (a control command, a system
// service) is one more row and one handler; a request row without its handler does not compile.
//
// Columns: M(Name, number, direction, answer, handler, slot, fields)
//   direction  Request (process -> simhost), Answer (simhost -> process, carries the request's
//              sequence number) or Event (simhost -> process, sequence 0, unasked)
//   answer     the Answer message that replies to a Request, or None: fire-and-forget
//   handler    the part of simhost that handles a Request (simhost/daemon/session_routes.h):
//              Session (the connection itself), Kernel (files and I/O on the kernel side),
//              Desktop, Automation, Service (the system services), Control (the control
//              interface); Process for answers and events, which only a process handles
//   slot       Slot: the request may ask for its answer in an answer slot (request_channel.h);
//              NoSlot: its answer always comes over the connection (a desktop request's caller
//              may have to run sent messages while it waits)
//   fields     F(type, name) ...; types: U8, U32, I32, U64, Text (UTF-16 name), Utf8 (message)
//
// Addresses and lengths are the process's 32-bit user addresses in its I/O window; data never
// travels in a message. `io` numbers are the process's own, unique among its requests in flight.
#pragma once

#define SIMHOST_MESSAGES(M, F)                                                                     \
    /* The first message of a connection; the I/O window's memfd rides along (SCM_RIGHTS). */      \
    /* A request channel in the window (request_channel.h; size 0: none) carries every frame */    \
    /* after Hello instead of the socket. */                                                       \
    M(Hello, 1, Request, HelloAnswer, Session, NoSlot,                                             \
      F(U32, version) F(U32, pid) F(U64, windowSize) F(U32, windowBase) F(U32, channelAddress)     \
          F(U32, channelSize))                                                                     \
    M(HelloAnswer, 2, Answer, None, Process, NoSlot,                                               \
      F(U32, version) F(I32, status) F(Utf8, message))                                             \
    /* CreateFile on "\\.\Name" or a stream device such as "UIO1:". */                             \
    M(Open, 3, Request, OpenAnswer, Kernel, Slot, F(Text, name))                                   \
    M(OpenAnswer, 4, Answer, None, Process, NoSlot, F(I32, status) F(U32, file))                   \
    M(DeviceControl, 5, Request, IoAnswer, Kernel, Slot,                                           \
      F(U32, file) F(U32, io) F(U32, code) F(U32, inAddress) F(U32, inLength) F(U32, outAddress)   \
          F(U32, outLength))                                                                       \
    M(Read, 6, Request, IoAnswer, Kernel, Slot,                                                    \
      F(U32, file) F(U32, io) F(U32, address) F(U32, length))                                      \
    M(Write, 7, Request, IoAnswer, Kernel, Slot,                                                   \
      F(U32, file) F(U32, io) F(U32, address) F(U32, length))                                      \
    /* What the dispatch routine returned; when the request already ended, how it ended. */        \
    M(IoAnswer, 8, Answer, None, Process, NoSlot,                                                  \
      F(I32, returned) F(U8, completed) F(I32, status) F(U32, information))                        \
    /* A request that was answered pending has ended. */                                           \
    M(IoCompleted, 9, Event, None, Process, NoSlot, F(U32, io) F(I32, status) F(U32, information)) \
    M(Cancel, 10, Request, StatusAnswer, Kernel, Slot, F(U32, file))                               \
    M(StatusAnswer, 11, Answer, None, Process, NoSlot, F(I32, status))                             \
    M(Close, 12, Request, None, Kernel, NoSlot, F(U32, file))                                      \
    M(Ping, 13, Request, StatusAnswer, Session, Slot, )                                            \
    M(Stop, 14, Request, StatusAnswer, Session, NoSlot, )                                          \
    /* The desktop (simhost/desktop): windows of every process, messages between them, the */      \
    /* atom table, the notification area. A window is a u64 handle: the process's tag in */        \
    /* the high half, its own handle in the low half. `error`: a Win32 error code, 0 done. */      \
    M(DesktopAttach, 15, Request, DesktopAnswer, Desktop, NoSlot, )                                \
    M(DesktopAnswer, 16, Answer, None, Process, NoSlot, F(U32, error) F(U64, value))               \
    M(RegisterMessage, 17, Request, DesktopAnswer, Desktop, NoSlot, F(Utf8, name))                 \
    /* A top-level window of the asking process, by its own handle. */                             \
    M(AddWindow, 18, Request, DesktopAnswer, Desktop, NoSlot,                                      \
      F(U32, window) F(U32, thread) F(Utf8, className) F(Utf8, title))                             \
    M(SetWindowTitle, 19, Request, DesktopAnswer, Desktop, NoSlot, F(U32, window) F(Utf8, title))  \
    M(RemoveWindow, 20, Request, DesktopAnswer, Desktop, NoSlot, F(U32, window))                   \
    M(FindWindow, 21, Request, DesktopAnswer, Desktop, NoSlot,                                     \
      F(U8, byClass) F(Utf8, className) F(U8, byTitle) F(Utf8, title))                             \
    /* Lists come in pages that fit a frame: entries from `first` on, `next` after them. */        \
    M(ListWindows, 22, Request, ListAnswer, Desktop, NoSlot, F(U32, first))                        \
    M(ListAnswer, 23, Answer, None, Process, NoSlot, F(U32, total) F(U32, next) F(Utf8, entries))  \
    M(SetForeground, 24, Request, DesktopAnswer, Desktop, NoSlot, F(U64, window))                  \
    M(GetForeground, 25, Request, DesktopAnswer, Desktop, NoSlot, )                                \
    /* Answered once the window's thread has run it (value: its result), or cannot. */             \
    M(SendWindowMessage, 26, Request, DesktopAnswer, Desktop, NoSlot,                              \
      F(U64, window) F(U32, message) F(U64, wParam) F(U64, lParam))                                \
    M(PostWindowMessage, 27, Request, DesktopAnswer, Desktop, NoSlot,                              \
      F(U64, window) F(U32, message) F(U64, wParam) F(U64, lParam))                                \
    /* To the window's process: run a sent message and reply with `call`; queue a post. */         \
    M(DeliverSent, 28, Event, None, Process, NoSlot,                                               \
      F(U32, call) F(U32, window) F(U32, message) F(U64, wParam) F(U64, lParam))                   \
    M(DeliverPosted, 29, Event, None, Process, NoSlot,                                             \
      F(U32, window) F(U32, message) F(U64, wParam) F(U64, lParam))                                \
    M(SendReply, 30, Request, None, Desktop, NoSlot, F(U32, call) F(U32, error) F(U64, result))    \
    /* Shell_NotifyIcon: NIM_ADD, NIM_MODIFY or NIM_DELETE of the icon (owner, id). */             \
    M(NotifyIcon, 31, Request, DesktopAnswer, Desktop, NoSlot,                                     \
      F(U32, operation) F(U64, owner) F(U32, id) F(U32, flags) F(U32, callbackMessage)             \
          F(U64, icon) F(Utf8, tip) F(U32, picture))                                               \
    /* Automation (`simhost ui`, docs/automation.md): a request on a window, in JSON, carried */   \
    /* to the window's process, which runs it on its side. A process that answers them says */     \
    /* AutomationServe once it has joined the desktop. Its reply comes in parts of a frame */      \
    /* each; the asker gets the first part and the whole length, and reads on from `offset`. */    \
    M(AutomationServe, 40, Request, DesktopAnswer, Automation, NoSlot, )                           \
    M(Automate, 41, Request, AutomationAnswer, Automation, NoSlot,                                 \
      F(U64, window) F(Utf8, request))                                                             \
    M(AutomationRead, 42, Request, AutomationAnswer, Automation, NoSlot,                           \
      F(U32, result) F(U32, offset))                                                               \
    M(AutomationAnswer, 43, Answer, None, Process, NoSlot,                                         \
      F(U32, error) F(U32, result) F(U32, total) F(Utf8, part))                                    \
    M(DeliverAutomation, 44, Event, None, Process, NoSlot,                                         \
      F(U32, call) F(U32, window) F(Utf8, request))                                                \
    M(AutomationReply, 45, Request, None, Automation, NoSlot,                                      \
      F(U32, call) F(U32, error) F(U8, last) F(Utf8, part))                                        \
    /* The control interface: the notification area, a click on an icon, power events. */          \
    M(ListNotificationIcons, 32, Request, ListAnswer, Desktop, NoSlot, F(U32, first))              \
    M(ClickNotificationIcon, 33, Request, DesktopAnswer, Desktop, NoSlot,                          \
      F(U64, owner) F(U32, id) F(U32, mouseMessage))                                               \
    M(PowerResume, 34, Request, DesktopAnswer, Desktop, NoSlot, )                                  \
    /* The control interface (simhost/cli). Its output, text for a person or JSON, may */          \
    /* be longer than a frame: an answer carries the first page and the whole length, and */       \
    /* ControlMore fetches the rest of the asking connection's last output from `first` on. */     \
    M(ControlAnswer, 64, Answer, None, Process, NoSlot, F(U8, ok) F(U32, total) F(Utf8, text))     \
    M(ControlMore, 65, Request, ControlAnswer, Control, Slot, F(U32, first))                       \
    M(ShowStatus, 66, Request, ControlAnswer, Control, Slot, F(U8, json))                          \
    /* An adapter by its device name or MAC address. */                                            \
    M(PlugAdapter, 67, Request, ControlAnswer, Control, Slot, F(Utf8, adapter) F(U8, plugged))     \
    /* `change`: NetworkChange; `fields`: a network object as a scenario file has it. */           \
    M(ChangeNetwork, 68, Request, ControlAnswer, Control, Slot,                                    \
      F(U32, change) F(Utf8, bssid) F(Utf8, fields))                                               \
    M(SetSignal, 69, Request, ControlAnswer, Control, Slot, F(Utf8, target) F(I32, rssi))          \
    /* `adapter` empty and `process` 0: every request. */                                          \
    M(ShowTrace, 70, Request, ControlAnswer, Control, Slot,                                        \
      F(U8, json) F(U8, clear) F(Utf8, adapter) F(U32, process))                                   \
    /* `timestamps`: 1 keeps the file's spacing of the frames; 0 only the link's rate. */          \
    M(InjectFrames, 71, Request, ControlAnswer, Control, Slot,                                     \
      F(Utf8, adapter) F(Utf8, path) F(U8, timestamps))                                            \
    M(ShowScenario, 72, Request, ControlAnswer, Control, Slot, )                                   \
    /* The system services behind the client stand-ins (platform/setupapi, svcctl, wzc, */         \
    /* win32's modules and version). `error`: the Win32 error the call sets, 0 done. */            \
    /* Handles and sets belong to the asking connection and go when it does. */                    \
    M(ServiceAnswer, 96, Answer, None, Process, NoSlot, F(U32, error) F(U32, value) F(Utf8, text)) \
    M(SetupGetClassDevs, 97, Request, ServiceAnswer, Service, Slot,                                \
      F(U8, hasClass) F(Utf8, classGuid) F(U32, flags))                                            \
    /* value: the member's DevInst; text: its class GUID. */                                       \
    M(SetupEnumDeviceInfo, 98, Request, ServiceAnswer, Service, Slot, F(U32, set) F(U32, index))   \
    M(SetupGetProperty, 99, Request, PropertyAnswer, Service, Slot,                                \
      F(U32, set) F(U32, devInst) F(U32, property) F(U32, bufferSize))                             \
    M(PropertyAnswer, 100, Answer, None, Process, NoSlot,                                          \
      F(U32, error) F(U32, type) F(U32, requiredSize) F(Utf8, data))                               \
    /* `params`: the caller's SP_PROPCHANGE_PARAMS bytes; absent clears them. */                   \
    M(SetupSetInstallParams, 101, Request, ServiceAnswer, Service, Slot,                           \
      F(U32, set) F(U8, hasDevInst) F(U32, devInst) F(U8, hasParams) F(Utf8, params))              \
    M(SetupCallInstaller, 102, Request, ServiceAnswer, Service, Slot,                              \
      F(U32, function) F(U32, set) F(U8, hasDevInst) F(U32, devInst))                              \
    M(SetupDestroyList, 103, Request, ServiceAnswer, Service, Slot, F(U32, set))                   \
    /* value: the handle. */                                                                       \
    M(ScOpenManager, 104, Request, ServiceAnswer, Service, Slot, F(U32, access))                   \
    M(ScOpenService, 105, Request, ServiceAnswer, Service, Slot,                                   \
      F(U32, manager) F(Utf8, name) F(U32, access))                                                \
    M(ScCreateService, 106, Request, ServiceAnswer, Service, Slot,                                 \
      F(U32, manager) F(Utf8, name) F(Utf8, display) F(U32, access) F(U32, type) F(U32, start)     \
          F(U32, errorControl) F(Utf8, imagePath))                                                 \
    M(ScStartService, 107, Request, ServiceAnswer, Service, Slot, F(U32, service))                 \
    M(ScControlService, 108, Request, ScStatusAnswer, Service, Slot,                               \
      F(U32, service) F(U32, control))                                                             \
    M(ScQueryStatus, 109, Request, ScStatusAnswer, Service, Slot, F(U32, service))                 \
    M(ScStatusAnswer, 110, Answer, None, Process, NoSlot,                                          \
      F(U32, error) F(U32, type) F(U32, state) F(U32, controlsAccepted) F(U32, exitCode)           \
          F(U32, specificExitCode) F(U32, checkPoint) F(U32, waitHint))                            \
    M(ScDeleteService, 111, Request, ServiceAnswer, Service, Slot, F(U32, service))                \
    M(ScCloseHandle, 112, Request, ServiceAnswer, Service, Slot, F(U32, handle))                   \
    /* value: the entry form (WzcForm); text: the interfaces' GUIDs, each ended by a NUL. */       \
    M(WzcEnumInterfaces, 113, Request, ServiceAnswer, Service, Slot, )                             \
    M(WzcQueryInterface, 114, Request, WzcAnswer, Service, Slot, F(Utf8, guid) F(U32, inFlags))    \
    M(WzcSetInterface, 115, Request, WzcAnswer, Service, Slot,                                     \
      F(Utf8, guid) F(U32, inFlags) F(U32, ctlFlags))                                              \
    M(WzcAnswer, 116, Answer, None, Process, NoSlot,                                               \
      F(U32, error) F(U32, form) F(U32, outFlags) F(U32, ctlFlags) F(U32, capabilities)            \
          F(Utf8, guid) F(Utf8, description))                                                      \
    M(GetOsVersion, 117, Request, OsVersionAnswer, Service, Slot, )                                \
    /* GetVersionEx's fields, GetVersion's value, the emulated drive's directories, and the */     \
    /* clock tick in 100-ns units (GetSystemTimeAdjustment's increment). */                        \
    M(OsVersionAnswer, 118, Answer, None, Process, NoSlot,                                         \
      F(U32, platformId) F(U32, major) F(U32, minor) F(U32, build) F(U32, version)                 \
          F(Utf8, csdVersion) F(Utf8, systemDirectory) F(Utf8, programDirectory)                   \
              F(U32, timeIncrement))                                                               \
    /* LoadLibrary's search on the emulated drive; text: the module's Windows path. */             \
    M(FindModule, 119, Request, ServiceAnswer, Service, Slot, F(Utf8, name))                       \
    /* The CE system's calls (numbers from 140). */                                                \
    /* IP helper: text: one line per present adapter, its fields separated by tabs: name, */       \
    /* description, MAC (12 hex digits), index, DHCP (0/1), address, mask, gateway. */             \
    M(GetAdaptersInfo, 140, Request, ServiceAnswer, Service, Slot, )                               \
    /* The uninstall helper's reach into the machine (docs/uninstall.md): CopyFile between */      \
    /* two of the emulated drive's paths, and the 9x family's port I/O (`write` 0: value is */     \
    /* what the port gave; ERROR_NOT_SUPPORTED off the 9x family). */                              \
    M(CopyDriveFile, 160, Request, ServiceAnswer, Service, Slot,                                   \
      F(Utf8, from) F(Utf8, to) F(U8, failIfExists))                                               \
    M(PortIo, 161, Request, ServiceAnswer, Service, Slot, F(U32, port) F(U8, write) F(U32, value)) \
    /* ShellExecute's question to the simulated shell: error 0 and value the scenario's */         \
    /* shell.openResult, or ERROR_NOT_FOUND when the scenario leaves the desktop to answer. */     \
    M(ShellOpen, 175, Request, ServiceAnswer, Service, Slot, F(Utf8, operation) F(Utf8, file))     \
    /* A read queued without waiting for its answer (numbers from 180): it always ends with */     \
    /* IoCompleted, also when the dispatch routine ended it at once (a refusal included), so */    \
    /* a reader keeping reads queued pays no round trip per read (docs/transport.md). */           \
    M(ReadQueued, 180, Request, None, Kernel, NoSlot,                                              \
      F(U32, file) F(U32, io) F(U32, address) F(U32, length))
