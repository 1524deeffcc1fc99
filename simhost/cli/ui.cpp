/*
 * Turns one `simhost ui` command line into requests to a running simhost and prints the answers.
 * While the line is parsed, the options fill one shared UiValues and the chosen command stores an
 * action; running that action later builds a Ui from a copy of those values and calls Run. Run
 * connects first, because the other methods use the connection without testing it, and then picks
 * the method for the command. The window commands find their target by handle or title, send it a
 * small JSON request with an `op`, and pass the parsed reply to Done. Failures are told on stderr
 * and become the exit code, so stdout carries answers alone.
 */
#include "simhost/cli/ui.h"

#include <strings.h>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

#include "cmdline/cmdline.h"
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

// Run returns these as the command's exit code. The help footer in AddUiCommand spells the same
// numbers out, so the two have to change together.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadArguments = 2;
// Set apart from kFailed so that a script can tell an absent simhost from a command that simhost
// or a program turned down.
constexpr int kNotRunning = 4;

struct Failure {
    int code;
    std::string message;
};

// What the command line gave for a ui command.
struct UiValues {
    // The subcommand's name. Run picks the method by it and Control sends it on as the request's
    // `op`, so renaming a control command also changes what the programs are sent.
    std::string command;
    bool json = false;
    // A title or a handle in text form. It stays empty when msgbox is given no window, and for
    // `tray click` it holds the icon's owner.
    std::string window;
    int id = 0;
    // Empty unless --item was given, which keeps a plain click apart from a click on row 0.
    std::optional<int> item;
    std::string text;
    int index = 0;
    // "on" or "off"; the parser refuses other words, so Control needs to compare with "on" alone.
    std::string checked;
    // Key names as typed, each one already accepted by VirtualKey during parsing.
    std::vector<std::string> keys;
    // The --text value. An empty optional means keys were given instead; an empty string is still
    // text to type.
    std::optional<std::string> typed;
    // Without a value the menu is read; with one, that item is chosen.
    std::optional<int> menuCommand;
    // Without a value the message box is read and left open.
    std::optional<std::string> answer;
    bool trayClick = false;
    std::uint32_t iconId = 0;
    bool right = false;
    bool twice = false;
};

// Serves a single command: built from the parsed values, run once by Run, then dropped.
class Ui {
  public:
    Ui(std::string directory, UiValues values)
        : directory(std::move(directory)), v(std::move(values)), asJson(v.json) {}

    int Run();

  private:
    int Windows();
    int Dump();
    int Control();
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

    const std::string directory;
    const UiValues v;
    // Initialised from `v`, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    const bool asJson;
    // Null until Connect succeeds. Run returns before calling another method if it does not.
    std::shared_ptr<simclient::Connection> connection;
};

// Reads the whole text as one integer, or gives nothing. Base 0 lets the prefix choose the base:
// "500" and "0x1f4" both give 500, while "010" is octal and gives 8.
std::optional<long long> Number(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    // stoll throws both when there are no digits and when the value does not fit a long long;
    // either way the text counts as not a number.
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used, 0);
        // stoll stops quietly at the first character it cannot use. For "12abc" `used` is 2 and
        // the size 5, so the text is refused rather than read as 12.
        if (used == text.size()) {
            return value;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string Hex(std::uint64_t value) {
    // The longest result is "0x", 16 digits and the terminator, 19 characters.
    char text[32];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Tries the named keys, then F1 to F12, then a single letter or digit. The command-line check and
// Key both go through here, so a name that passes the check is sure to translate later.
std::optional<UINT> VirtualKey(const std::string& name) {
    // The names have to be in lower case here, since the lookup uses the lowered form of what was
    // typed.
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
    // "F5" becomes "f5", its tail reads as 5, and the result is VK_F1 + 4. The length test leaves
    // a lone "f" to the letter case below, and "f13" falls through to nothing.
    if (lower.size() >= 2 && lower[0] == 'f') {
        const std::optional<long long> number = Number(lower.substr(1));
        if (number && *number >= 1 && *number <= 12) {
            return VK_F1 + static_cast<UINT>(*number - 1);
        }
    }
    // The virtual-key codes of letters and digits equal their upper-case ASCII codes, so "a" gives
    // 0x41 and "7" gives 0x37.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        return static_cast<UINT>(std::toupper(static_cast<unsigned char>(name[0])));
    }
    return std::nullopt;
}

// A message box button by name (OK, Cancel, Yes, ...), by its text, or by its id.
std::optional<int> ButtonId(const std::string& name, const json& box) {
    // The standard Win32 dialog button ids, IDOK to IDHELP.
    static const std::map<std::string, int> ids = {
        {"ok", 1},  {"cancel", 2}, {"abort", 3}, {"retry", 4}, {"ignore", 5},
        {"yes", 6}, {"no", 7},     {"close", 8}, {"help", 9},
    };
    std::string lower;
    for (const char c : name) {
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    // A standard name wins over the box's own texts, and its id is returned without looking
    // whether the box shows that button.
    if (const auto found = ids.find(lower); found != ids.end()) {
        return found->second;
    }
    for (const json& button : box.value("buttons", json::array())) {
        std::string text = button.value("text", "");
        // An ampersand in a button's text marks its access key, so "&Save" has to lose it before
        // it can match a typed "save".
        std::erase(text, '&');
        if (::strcasecmp(text.c_str(), name.c_str()) == 0) {
            return button.value("id", 0);
        }
    }
    // Tried last, so a button whose text is "7" is found by that text before 7 is taken as an id.
    if (const std::optional<long long> number = Number(name)) {
        return static_cast<int>(*number);
    }
    return std::nullopt;
}

// Hands the code back so that a caller can report and return in one statement. Window and Ask
// ignore the result and return nothing instead; their callers then return kFailed without printing
// a second message.
int Ui::Fail(int code, const std::string& message) {
    std::fprintf(stderr, "simhost ui: %s\n", message.c_str());
    return code;
}

// Prints one of the two forms of an answer. A command with nothing to tell a person passes an
// empty text, which prints nothing, yet under --json its reply still appears.
int Ui::Done(const json& reply, const std::string& text) {
    std::fputs(asJson ? (JsonText(reply) + "\n").c_str() : text.c_str(), stdout);
    return kOk;
}

bool Ui::Connect() {
    simclient::ConnectOptions options;
    options.directory = directory;
    // A ui command looks at a desktop that already exists. Starting a simhost here would show an
    // empty one instead of reporting that none is running.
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

// Asks for the window list anew at each call, so a handle is accepted only while simhost still
// lists it. Both ways to fail have been reported by the time it returns nothing.
std::optional<std::uint64_t> Ui::Window(const std::string& name) {
    const auto windows = simclient::ListDesktopWindows(*connection);
    if (!windows) {
        Fail(kFailed, "the connection to simhost broke");
        return std::nullopt;
    }
    // Handles go first, but a number that matches none is not an error yet: a window may be titled
    // "500", and the title search below still finds it.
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

// Sends one request to the window's program and parses its answer. A failure is printed here, so
// callers only have to pass on the empty result.
std::optional<json> Ui::Ask(std::uint64_t window, const json& request) {
    const simclient::AutomationReplyText reply =
        simclient::Automate(*connection, window, JsonText(request, -1));
    const std::string op = request.value("op", "");
    // A pipe that broke with no text counts as success for requests that act. The three that only
    // read (dump, msgbox without an answer, menu without a command) are left out, because without
    // a reply they have nothing to show.
    if (reply.error == static_cast<DWORD>(ERROR_BROKEN_PIPE) && reply.text.empty() &&
        op != "dump" && !(op == "msgbox" && !request.contains("answer")) &&
        !(op == "menu" && !request.contains("command"))) {
        // The input reached the program, which ended before it answered: a click on its OK
        // button, or its Exit command, does that.
        return json{{"done", true}, {"ended", true}};
    }
    if (reply.error != ERROR_SUCCESS) {
        // The program's own words come first; the messages below fill in when it sent an error
        // code alone.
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
    // The text comes from another process, so a malformed answer is turned into an ordinary
    // failure instead of an exception that leaves the command.
    try {
        return json::parse(reply.text);
    } catch (const json::exception&) {
        Fail(kFailed, "the program's answer is not JSON");
        return std::nullopt;
    }
}

// Builds the JSON list and the text table in one pass, in the order simhost gives; Done then
// prints the one asked for.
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
        // Holds the fixed columns only. snprintf cuts an overlong class name to fit, and the title
        // is appended outside the buffer so that its length does not matter.
        char line[128];
        std::snprintf(line, sizeof line, "%-20s %-8u %-24s ", Hex(entry.window).c_str(), entry.pid,
                      entry.className.c_str());
        text += line + entry.title + "\n";
    }
    return Done(list, text);
}

int Ui::Dump() {
    const std::optional<json> tree = AskNamed(v.window, {{"op", "dump"}});
    return tree ? Done(*tree, DumpAsText(*tree)) : kFailed;
}

// Shared by click, set-text, select and check, which differ in one member of the request. `check`
// on control 1001 with "on" sends op "check", id 1001 and checked true.
int Ui::Control() {
    json request = {{"op", v.command}, {"id", v.id}};
    // Left out of the request when not given, so the program can tell "the control" from "its row
    // 0".
    if (v.item) {
        request["item"] = *v.item;
    }
    if (v.command == "set-text") {
        request["text"] = v.text;
    } else if (v.command == "select") {
        request["index"] = v.index;
    } else if (v.command == "check") {
        request["checked"] = v.checked == "on";
    }
    const std::optional<json> reply = AskNamed(v.window, request);
    if (!reply) {
        return kFailed;
    }
    // A reply without `waiting` counts as false, and a plain success prints nothing.
    return Done(*reply, reply->value("waiting", false)
                            ? "done; the program now waits for a person (a modal window is open)\n"
                            : "");
}

// Sends either one `type` request with the text or one `key` request with all the codes in order.
// The parser has made sure that exactly one of the two was given.
int Ui::Key() {
    json request;
    if (v.typed) {
        request = {{"op", "type"}, {"text", *v.typed}};
    } else {
        json keys = json::array();
        for (const std::string& name : v.keys) {
            keys.push_back(*VirtualKey(name));  // checked as the command line was read
        }
        request = {{"op", "key"}, {"keys", keys}};
    }
    const std::optional<json> reply = AskNamed(v.window, request);
    return reply ? Done(*reply, "") : kFailed;
}

int Ui::Menu() {
    json request = {{"op", "menu"}};
    if (v.menuCommand) {
        request["command"] = *v.menuCommand;
    }
    const std::optional<json> reply = AskNamed(v.window, request);
    if (!reply) {
        return kFailed;
    }
    // The menu is printed when the reply carries one; otherwise the text form stays empty.
    return Done(*reply, reply->contains("menu") ? MenuAsText((*reply)["menu"]) : "");
}

// Works in two steps: read the box, then answer it by id. The read is needed first because a
// button may be named by its text, which only the box can translate to an id.
int Ui::MessageBox() {
    const std::optional<std::string>& answer = v.answer;
    std::vector<std::uint64_t> candidates;
    if (!v.window.empty()) {
        const std::optional<std::uint64_t> window = Window(v.window);
        if (!window) {
            return kFailed;
        }
        // With a window named, it is the single candidate and no other box is tried.
        candidates.push_back(*window);
    } else {
        const auto windows = simclient::ListDesktopWindows(*connection);
        if (!windows) {
            return Fail(kFailed, "the connection to simhost broke");
        }
        for (const desktopwire::WindowEntry& entry : *windows) {
            // "#32770" is the window class of every standard dialog, so this also lets in dialogs
            // that are not message boxes; the read below sorts them out.
            if (entry.className == "#32770") {
                candidates.push_back(entry.window);  // dialogs and boxes, topmost first
            }
        }
    }
    for (const std::uint64_t window : candidates) {
        // Calls Automate directly because Ask would print an error for each candidate that is
        // passed over.
        const simclient::AutomationReplyText read =
            simclient::Automate(*connection, window, JsonText({{"op", "msgbox"}}, -1));
        // A window that does not answer as a message box is skipped. The first that does settles
        // the command, since each path below returns.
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
        // Goes through Ask, so a program that ends as its box is answered still counts as done.
        const std::optional<json> reply = Ask(window, {{"op", "msgbox"}, {"answer", *id}});
        return reply ? Done(*reply, MessageBoxAsText(*reply)) : kFailed;
    }
    return Fail(kFailed, v.window.empty() ? "no message box is open"
                                          : "no message box is open in \"" + v.window + "\"");
}

// Lists the icons, or with `tray click` sends the mouse messages of one click to an icon, which is
// known by its owner window and id together.
int Ui::Tray() {
    if (!v.trayClick) {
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
                            {"tip", icon.tip},
                            {"icon", icon.picture}});
            char line[128];
            std::snprintf(line, sizeof line, "%-20s %-6u %-8u %-6u ", Hex(icon.owner).c_str(),
                          icon.id, icon.pid, icon.picture);
            // The tip stays outside the fixed buffer, so a long one is printed whole.
            text += line + icon.tip + "\n";
        }
        return Done(list, text);
    }
    const bool right = v.right;
    const bool twice = v.twice;
    const std::uint32_t id = v.iconId;
    const std::optional<std::uint64_t> owner = Window(v.window);
    if (!owner) {
        return kFailed;
    }
    // A person's click: the button goes down and up (twice, with the double-click between).
    std::vector<UINT> messages = right ? std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP}
                                       : std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP};
    if (twice) {
        // A double click on the left button gives WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK,
        // WM_LBUTTONUP: the second press arrives as the double-click message, as Windows sends it.
        messages.push_back(right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK);
        messages.push_back(right ? WM_RBUTTONUP : WM_LBUTTONUP);
    }
    // Stops at the first message that is refused; those before it have already been delivered.
    for (const UINT message : messages) {
        const DWORD error = simclient::ClickNotificationIcon(*connection, *owner, id, message);
        if (error != ERROR_SUCCESS) {
            return Fail(kFailed, "no icon " + std::to_string(id) + " of window " + Hex(*owner) +
                                     " (error " + std::to_string(error) + ")");
        }
    }
    return Done({{"done", true}}, "");
}

int Ui::Run() {
    if (!Connect()) {
        return kNotRunning;
    }
    if (v.command == "windows") {
        return Windows();
    }
    if (v.command == "dump") {
        return Dump();
    }
    if (v.command == "key") {
        return Key();
    }
    if (v.command == "menu") {
        return Menu();
    }
    if (v.command == "msgbox") {
        return MessageBox();
    }
    if (v.command == "tray") {
        return Tray();
    }
    // Takes every command not named above, which means the four that act on a control. A new
    // command needs its own branch, or it will be sent as a control request.
    return Control();
}

}  // namespace

// Runs nothing itself: parsing fills the values and sets `action`, and the caller runs that with
// the directory. `action` is captured by reference, so it has to outlive the parse.
void AddUiCommand(CLI::App& app, Action& action) {
    // Shared because the parser's callbacks and the stored action use it after this function has
    // returned.
    auto values = std::make_shared<UiValues>();
    CLI::App* ui =
        app.add_subcommand("ui", "read and drive the programs' windows, as a person would");
    ui->add_flag("--json", values->json, "print the answer as JSON (docs/automation.md)");
    const std::string exitCodes = cmdline::ExitCodes({{0, "done"},
                                                      {1,
                                                       "failed (no such window or control, "
                                                       "refused)"},
                                                      {2, "bad arguments"},
                                                      {4, "no simhost running in D"}});
    ui->footer(
        "A window is named by its exact title or by its handle (as `windows` lists it); a\n"
        "control by its numeric id.\n\n" +
        exitCodes);
    ui->require_subcommand(1);
    // Adds a subcommand whose callback records its name and stores the action. The callback keeps
    // the `name` pointer, not a copy, so pass a string literal.
    const auto command = [&](const char* name, const char* description) {
        CLI::App* sub = ui->add_subcommand(name, description);
        sub->callback([values, name, &action] {
            values->command = name;
            // The values are copied when the action runs, not when it is stored, so options and
            // callbacks handled later in the parse still count.
            action = [values](const std::string& directory) {
                return Ui(directory, *values).Run();
            };
        });
        return sub;
    };
    const auto window = [&](CLI::App* sub) {
        sub->add_option("WINDOW", values->window, "its title or handle")->required();
    };
    // Control ids are a dialog template's 16 bits; rows and indexes an int on the program's
    // side, so a larger number is refused rather than wrapped onto another control or row.
    const auto control = [&](CLI::App* sub) {
        window(sub);
        sub->add_option("ID", values->id, "the control's id")
            ->required()
            ->check(CLI::Validator(
                [](std::string& text) {
                    const std::optional<long long> id = Number(text);
                    return id && *id >= 0 && *id <= 0xFFFF
                               ? std::string()
                               : "a control is named by its numeric id (0 to 65535), not \"" +
                                     text + "\"";
                },
                "ID", "control id"));
    };

    command("windows", "the top-level windows, topmost first");
    window(command("dump", "the window's control tree"));
    CLI::App* click = command("click", "click a control (a list row or tab with --item)");
    control(click);
    // Set through a function so that `item` stays empty when the option is absent.
    click
        ->add_option_function<int>(
            "--item", [values](const int& item) { values->item = item; },
            "a list row or tab (0 is the first), or an up-down's step 1 or -1")
        ->type_name("N")
        ->check(CLI::Range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    CLI::App* setText = command("set-text", "type TEXT over an edit's text");
    control(setText);
    setText->add_option("TEXT", values->text, "the text")->required();
    CLI::App* select = command("select", "choose an item of a list, combo box or tab control");
    control(select);
    select->add_option("INDEX", values->index, "the item (0 is the first)")
        ->required()
        ->check(CLI::Range(0, std::numeric_limits<int>::max()));
    CLI::App* check = command("check", "tick or clear a check box or radio button");
    control(check);
    check->add_option("STATE", values->checked, "on or off")
        ->required()
        ->check(CLI::IsMember({"on", "off"}));

    CLI::App* key = command("key", "press keys or type text in the focused control");
    key->footer(
        "Keys: Enter, Escape, Tab, Space, Backspace, Up, Down, Left, Right, Home, End,\n"
        "PageUp, PageDown, Insert, Delete, F1..F12, a letter or digit.\n\n" +
        exitCodes);
    window(key);
    // The names are checked one by one while parsing, so "f13" is refused before anything is sent,
    // and Key can use each translation without testing it.
    CLI::Option* keys =
        key->add_option("KEY", values->keys, "the keys, in order")
            ->check(CLI::Validator(
                [](std::string& name) {
                    return VirtualKey(name) ? std::string() : "unknown key \"" + name + "\"";
                },
                "KEY", "key"));
    CLI::Option* typed =
        key->add_option_function<std::string>(
               "--text", [values](const std::string& text) { values->typed = text; },
               "type this text")
            ->type_name("T");
    // KEY and --text cannot be mixed, as one request carries either codes or text.
    keys->excludes(typed);
    // Replaces the callback that `command` installed, so it has to set the name and the action
    // itself. The parser can exclude the two options from each other but does not demand one of
    // them; that is tested here.
    key->callback([values, keys, &action] {
        if (keys->count() == 0 && !values->typed) {
            throw CLI::RequiredError("KEY or --text");
        }
        values->command = "key";
        action = [values](const std::string& directory) { return Ui(directory, *values).Run(); };
    });

    CLI::App* menu =
        command("menu", "the window's menu, or choose the item of COMMAND as a person would");
    window(menu);
    // Optional, and its absence is what makes the command a read. 0 is refused along with numbers
    // above 65535.
    menu->add_option_function<int>(
            "COMMAND", [values](const int& id) { values->menuCommand = id; }, "a command id")
        ->check(CLI::Range(1, 0xFFFF));

    CLI::App* msgbox =
        command("msgbox", "read (and answer) the topmost message box, or WINDOW's own");
    msgbox->add_option("WINDOW", values->window, "its title or handle");
    msgbox
        ->add_option_function<std::string>(
            "--answer", [values](const std::string& answer) { values->answer = answer; },
            "OK, Cancel, Abort, Retry, Ignore, Yes, No, Close, Help, a button's text or id")
        ->type_name("BUTTON");

    CLI::App* tray = command("tray", "the notification-area icons");
    // Zero or one: a bare `tray` lists the icons, and `tray click` acts on one.
    tray->require_subcommand(0, 1);
    CLI::App* trayClick = tray->add_subcommand("click", "click an icon as a person would");
    trayClick->add_option("OWNER", values->window, "the icon's owner window")->required();
    trayClick->add_option("ID", values->iconId, "the icon's id")->required();
    trayClick->add_flag("--right", values->right, "with the right button");
    trayClick->add_flag("--double", values->twice, "twice, as a double click");
    // Sets a flag only; the callback of `tray` stores the action. The order of the two does not
    // matter, because the flag is read when the action runs.
    trayClick->callback([values] { values->trayClick = true; });
}

}  // namespace simhost
