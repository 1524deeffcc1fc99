#include "simhost/cli/ui.h"

#include <strings.h>
#include <cstdio>
#include <map>
#include <optional>

#include "simclient/automation_client.h"
#include "simclient/desktop_control.h"
#include "simclient/simhost_process.h"
#include "simhost/cli/ui_output.h"
#include "win32/errors.h"
#include "win32/file_status.h"
#include "win32/message_ids.h"

namespace simhost {

namespace {

using nlohmann::json;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;
constexpr int kNotRunning = 4;

constexpr const char* kUsage =
    "usage: simhost [--dir D] ui <command> [arguments] [--json]\n"
    "\n"
    "Reads and drives the programs' windows, as a person would. A window is named by its exact\n"
    "title or by its handle (as `windows` lists it); a control by its numeric id.\n"
    "\n"
    "commands:\n"
    "  windows                        the top-level windows, topmost first\n"
    "  dump WINDOW                    the window's control tree\n"
    "  click WINDOW ID [--item N]     click a control (a list row or tab with --item)\n"
    "  set-text WINDOW ID TEXT        type TEXT over an edit's text\n"
    "  select WINDOW ID INDEX         choose item INDEX of a list, combo box or tab control\n"
    "  check WINDOW ID on|off         tick or clear a check box or radio button\n"
    "  key WINDOW KEY... | --text T   press keys (Enter, Escape, Tab, Space, Up, Down, Left,\n"
    "                                 Right, Home, End, Delete, F1..F12, a letter or digit)\n"
    "  menu WINDOW [COMMAND]          the window's menu, or choose the item of that command id\n"
    "  msgbox [WINDOW] [--answer B]   read (and answer) the topmost message box, or WINDOW's\n"
    "  tray                           the notification-area icons\n"
    "  tray click OWNER ID [--right] [--double]   click an icon\n"
    "\n"
    "--json prints the answer as JSON (docs/automation.md). Every command answers --help.\n"
    "Exit codes: 0 done, 1 failed (no such window or control, refused), 2 bad arguments,\n"
    "4 no simhost running.\n";

struct Failure {
    int code;
    std::string message;
};

class Ui {
  public:
    Ui(std::string directory, std::vector<std::string> args)
        : directory(std::move(directory)), args(std::move(args)) {}

    int Run();

  private:
    int Windows();
    int Dump();
    int Control(const std::string& op);
    int Key();
    int Menu();
    int MessageBox();
    int Tray();

    bool Connect();
    // The window named by `name`: a handle `windows` listed, or an exact title.
    std::optional<std::uint64_t> Window(const std::string& name);
    std::optional<json> Ask(std::uint64_t window, const json& request);
    // Ask of the window named by `name`; nothing when there is no such window (said on stderr).
    std::optional<json> AskNamed(const std::string& name, const json& request);
    int Done(const json& reply, const std::string& text);
    int Fail(int code, const std::string& message);
    int Usage(const std::string& message);
    bool Flag(const std::string& name);
    std::optional<std::string> Option(const std::string& name);

    const std::string directory;
    std::vector<std::string> args;
    bool asJson = false;
    std::shared_ptr<simclient::Connection> connection;
};

std::optional<long long> Number(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used, 0);
        if (used == text.size()) {
            return value;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string Hex(std::uint64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::optional<UINT> VirtualKey(const std::string& name) {
    static const std::map<std::string, UINT> keys = {
        {"enter", VK_RETURN},  {"return", VK_RETURN}, {"escape", VK_ESCAPE},  {"esc", VK_ESCAPE},
        {"tab", VK_TAB},       {"space", VK_SPACE},   {"backspace", VK_BACK}, {"up", VK_UP},
        {"down", VK_DOWN},     {"left", VK_LEFT},     {"right", VK_RIGHT},    {"home", VK_HOME},
        {"end", VK_END},       {"pageup", VK_PRIOR},  {"pagedown", VK_NEXT},  {"delete", VK_DELETE},
        {"insert", VK_INSERT},
    };
    std::string lower;
    for (const char c : name) {
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (const auto found = keys.find(lower); found != keys.end()) {
        return found->second;
    }
    if (lower.size() >= 2 && lower[0] == 'f') {
        const std::optional<long long> number = Number(lower.substr(1));
        if (number && *number >= 1 && *number <= 12) {
            return VK_F1 + static_cast<UINT>(*number - 1);
        }
    }
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return std::nullopt;
}

// A message box button by name (OK, Cancel, Yes, ...), by its text, or by its id.
std::optional<int> ButtonId(const std::string& name, const json& box) {
    static const std::map<std::string, int> ids = {
        {"ok", 1},  {"cancel", 2}, {"abort", 3}, {"retry", 4}, {"ignore", 5},
        {"yes", 6}, {"no", 7},     {"close", 8}, {"help", 9},
    };
    std::string lower;
    for (const char c : name) {
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (const auto found = ids.find(lower); found != ids.end()) {
        return found->second;
    }
    for (const json& button : box.value("buttons", json::array())) {
        std::string text = button.value("text", "");
        std::erase(text, '&');
        if (::strcasecmp(text.c_str(), name.c_str()) == 0) {
            return button.value("id", 0);
        }
    }
    if (const std::optional<long long> number = Number(name)) {
        return static_cast<int>(*number);
    }
    return std::nullopt;
}

bool Ui::Flag(const std::string& name) {
    const auto found = std::find(args.begin(), args.end(), name);
    if (found == args.end()) {
        return false;
    }
    args.erase(found);
    return true;
}

std::optional<std::string> Ui::Option(const std::string& name) {
    const auto found = std::find(args.begin(), args.end(), name);
    if (found == args.end() || found + 1 == args.end()) {
        return std::nullopt;
    }
    std::string value = *(found + 1);
    args.erase(found, found + 2);
    return value;
}

int Ui::Usage(const std::string& message) {
    std::fprintf(stderr, "simhost ui: %s\n\n%s", message.c_str(), kUsage);
    return kBadArguments;
}

int Ui::Fail(int code, const std::string& message) {
    std::fprintf(stderr, "simhost ui: %s\n", message.c_str());
    return code;
}

int Ui::Done(const json& reply, const std::string& text) {
    std::fputs(asJson ? (JsonText(reply) + "\n").c_str() : text.c_str(), stdout);
    return kOk;
}

bool Ui::Connect() {
    simclient::ConnectOptions options;
    options.directory = directory;
    options.startIfAbsent = false;
    simclient::ConnectResult connected = simclient::ConnectToSimhost(options);
    if (!connected.connection) {
        std::fprintf(stderr, "simhost ui: no simhost is running in %s (%s)\n", directory.c_str(),
                     connected.error.c_str());
        return false;
    }
    connection = std::move(connected.connection);
    return true;
}

std::optional<std::uint64_t> Ui::Window(const std::string& name) {
    const auto windows = simclient::ListDesktopWindows(*connection);
    if (!windows) {
        Fail(kFailed, "the connection to simhost broke");
        return std::nullopt;
    }
    if (const std::optional<long long> handle = Number(name)) {
        for (const desktopwire::WindowEntry& entry : *windows) {
            if (entry.window == static_cast<std::uint64_t>(*handle)) {
                return entry.window;
            }
        }
    }
    for (const desktopwire::WindowEntry& entry : *windows) {
        if (entry.title == name) {
            return entry.window;  // topmost first, as FindWindow
        }
    }
    Fail(kFailed, "no window titled or numbered \"" + name + "\"");
    return std::nullopt;
}

std::optional<json> Ui::AskNamed(const std::string& name, const json& request) {
    const std::optional<std::uint64_t> window = Window(name);
    if (!window) {
        return std::nullopt;
    }
    return Ask(*window, request);
}

std::optional<json> Ui::Ask(std::uint64_t window, const json& request) {
    const simclient::AutomationReplyText reply =
        simclient::Automate(*connection, window, JsonText(request, -1));
    const std::string op = request.value("op", "");
    if (reply.error == static_cast<DWORD>(ERROR_BROKEN_PIPE) && reply.text.empty() &&
        op != "dump" && !(op == "msgbox" && !request.contains("answer")) &&
        !(op == "menu" && !request.contains("command"))) {
        // The input reached the program, which ended before it answered: a click on its OK
        // button, or its Exit command, does that.
        return json{{"done", true}, {"ended", true}};
    }
    if (reply.error != ERROR_SUCCESS) {
        std::string why = reply.text;
        if (why.empty()) {
            why = reply.error == ERROR_NOT_SUPPORTED
                      ? "the window's program does not answer automation"
                  : reply.error == ERROR_INVALID_WINDOW_HANDLE
                      ? "the window is gone"
                      : "error " + std::to_string(reply.error);
        }
        Fail(kFailed, why);
        return std::nullopt;
    }
    try {
        return json::parse(reply.text);
    } catch (const json::exception&) {
        Fail(kFailed, "the program's answer is not JSON");
        return std::nullopt;
    }
}

int Ui::Windows() {
    const auto windows = simclient::ListDesktopWindows(*connection);
    if (!windows) {
        return Fail(kFailed, "the connection to simhost broke");
    }
    json list = json::array();
    std::string text;
    for (const desktopwire::WindowEntry& entry : *windows) {
        list.push_back({{"hwnd", entry.window},
                        {"title", entry.title},
                        {"class", entry.className},
                        {"process", entry.pid}});
        char line[128];
        std::snprintf(line, sizeof line, "%-20s %-8u %-24s ", Hex(entry.window).c_str(), entry.pid,
                      entry.className.c_str());
        text += line + entry.title + "\n";
    }
    return Done(list, text);
}

int Ui::Dump() {
    if (args.size() != 1) {
        return Usage("dump takes one window");
    }
    const std::optional<json> tree = AskNamed(args[0], {{"op", "dump"}});
    return tree ? Done(*tree, DumpAsText(*tree)) : kFailed;
}

int Ui::Control(const std::string& op) {
    json request = {{"op", op}};
    std::optional<std::string> item;
    if (op == "click") {
        item = Option("--item");
    }
    const std::size_t wanted = op == "click" ? 2 : 3;
    if (args.size() != wanted) {
        return Usage(
            op + " takes " +
            (wanted == 2 ? "a window and a control id" : "a window, a control id and a value"));
    }
    const std::optional<long long> id = Number(args[1]);
    if (!id) {
        return Usage("a control is named by its numeric id, not \"" + args[1] + "\"");
    }
    request["id"] = *id;
    if (item) {
        const std::optional<long long> row = Number(*item);
        if (!row) {
            return Usage("--item takes a number");
        }
        request["item"] = *row;
    }
    if (op == "set-text") {
        request["text"] = args[2];
    } else if (op == "select") {
        const std::optional<long long> index = Number(args[2]);
        if (!index || *index < 0) {
            return Usage("select takes an item's index (0 is the first)");
        }
        request["index"] = *index;
    } else if (op == "check") {
        if (args[2] != "on" && args[2] != "off") {
            return Usage("check takes on or off");
        }
        request["checked"] = args[2] == "on";
    }
    const std::optional<json> reply = AskNamed(args[0], request);
    if (!reply) {
        return kFailed;
    }
    return Done(*reply, reply->value("waiting", false)
                            ? "done; the program now waits for a person (a modal window is open)\n"
                            : "");
}

int Ui::Key() {
    const std::optional<std::string> text = Option("--text");
    if (args.empty() || (text && args.size() != 1) || (!text && args.size() < 2)) {
        return Usage("key takes a window and keys, or a window and --text TEXT");
    }
    json request;
    if (text) {
        request = {{"op", "type"}, {"text", *text}};
    } else {
        json keys = json::array();
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::optional<UINT> key = VirtualKey(args[i]);
            if (!key) {
                return Usage("unknown key \"" + args[i] + "\"");
            }
            keys.push_back(*key);
        }
        request = {{"op", "key"}, {"keys", keys}};
    }
    const std::optional<json> reply = AskNamed(args[0], request);
    return reply ? Done(*reply, "") : kFailed;
}

int Ui::Menu() {
    if (args.empty() || args.size() > 2) {
        return Usage("menu takes a window and, to choose one, a command id");
    }
    json request = {{"op", "menu"}};
    if (args.size() == 2) {
        const std::optional<long long> command = Number(args[1]);
        if (!command || *command <= 0 || *command > 0xFFFF) {
            return Usage("a menu command is named by its numeric id, not \"" + args[1] + "\"");
        }
        request["command"] = *command;
    }
    const std::optional<json> reply = AskNamed(args[0], request);
    if (!reply) {
        return kFailed;
    }
    return Done(*reply, reply->contains("menu") ? MenuAsText((*reply)["menu"]) : "");
}

int Ui::MessageBox() {
    const std::optional<std::string> answer = Option("--answer");
    if (args.size() > 1) {
        return Usage("msgbox takes at most one window");
    }
    std::vector<std::uint64_t> candidates;
    if (args.size() == 1) {
        const std::optional<std::uint64_t> window = Window(args[0]);
        if (!window) {
            return kFailed;
        }
        candidates.push_back(*window);
    } else {
        const auto windows = simclient::ListDesktopWindows(*connection);
        if (!windows) {
            return Fail(kFailed, "the connection to simhost broke");
        }
        for (const desktopwire::WindowEntry& entry : *windows) {
            if (entry.className == "#32770") {
                candidates.push_back(entry.window);  // dialogs and boxes, topmost first
            }
        }
    }
    for (const std::uint64_t window : candidates) {
        const simclient::AutomationReplyText read =
            simclient::Automate(*connection, window, JsonText({{"op", "msgbox"}}, -1));
        if (read.error != ERROR_SUCCESS) {
            continue;
        }
        json box = json::parse(read.text, nullptr, false);
        if (!answer) {
            return Done(box, MessageBoxAsText(box));
        }
        const std::optional<int> id = ButtonId(*answer, box);
        if (!id) {
            return Fail(kFailed, "the message box has no button \"" + *answer + "\"");
        }
        const std::optional<json> reply = Ask(window, {{"op", "msgbox"}, {"answer", *id}});
        return reply ? Done(*reply, MessageBoxAsText(*reply)) : kFailed;
    }
    return Fail(kFailed, args.empty() ? "no message box is open"
                                      : "no message box is open in \"" + args[0] + "\"");
}

int Ui::Tray() {
    if (args.empty()) {
        const auto icons = simclient::ListNotificationIcons(*connection);
        if (!icons) {
            return Fail(kFailed, "the connection to simhost broke");
        }
        json list = json::array();
        std::string text;
        for (const desktopwire::IconEntry& icon : *icons) {
            list.push_back({{"owner", icon.owner},
                            {"id", icon.id},
                            {"process", icon.pid},
                            {"callbackMessage", icon.callbackMessage},
                            {"tip", icon.tip}});
            char line[128];
            std::snprintf(line, sizeof line, "%-20s %-6u %-8u ", Hex(icon.owner).c_str(), icon.id,
                          icon.pid);
            text += line + icon.tip + "\n";
        }
        return Done(list, text);
    }
    const bool right = Flag("--right");
    const bool twice = Flag("--double");
    if (args.size() != 3 || args[0] != "click") {
        return Usage("tray takes nothing (the list) or click OWNER ID");
    }
    const std::optional<long long> id = Number(args[2]);
    if (!id) {
        return Usage("an icon's id is a number");
    }
    const std::optional<std::uint64_t> owner = Window(args[1]);
    if (!owner) {
        return kFailed;
    }
    // A person's click: the button goes down and up (twice, with the double-click between).
    std::vector<UINT> messages = right ? std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP}
                                       : std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP};
    if (twice) {
        messages.push_back(right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK);
        messages.push_back(right ? WM_RBUTTONUP : WM_LBUTTONUP);
    }
    for (const UINT message : messages) {
        const DWORD error = simclient::ClickNotificationIcon(
            *connection, *owner, static_cast<std::uint32_t>(*id), message);
        if (error != ERROR_SUCCESS) {
            return Fail(kFailed, "no icon " + std::to_string(*id) + " of window " + Hex(*owner) +
                                     " (error " + std::to_string(error) + ")");
        }
    }
    return Done({{"done", true}}, "");
}

int Ui::Run() {
    if (args.empty()) {
        return Usage("no ui command given");
    }
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "--help" || command == "-h" || Flag("--help") || Flag("-h")) {
        std::fputs(kUsage, stdout);
        return kOk;
    }
    asJson = Flag("--json");
    static const char* const known[] = {"windows", "dump", "click", "set-text", "select",
                                        "check",   "key",  "menu",  "msgbox",   "tray"};
    if (std::find_if(std::begin(known), std::end(known),
                     [&](const char* name) { return command == name; }) == std::end(known)) {
        return Usage("unknown ui command " + command);
    }
    if (command == "windows" && !args.empty()) {
        return Usage("windows takes no arguments");
    }
    if (!Connect()) {
        return kNotRunning;
    }
    if (command == "windows") {
        return Windows();
    }
    if (command == "dump") {
        return Dump();
    }
    if (command == "key") {
        return Key();
    }
    if (command == "menu") {
        return Menu();
    }
    if (command == "msgbox") {
        return MessageBox();
    }
    if (command == "tray") {
        return Tray();
    }
    return Control(command);
}

}  // namespace

int UiMain(const std::string& directory, const std::vector<std::string>& args) {
    return Ui(directory, args).Run();
}

}  // namespace simhost
