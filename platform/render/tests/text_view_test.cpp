// The text view without a terminal: keys decoded from terminal bytes, a dialog laid out as
// lines, what each key does to the window a person looks at, and the automation's answers on
// the program's side.
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "afx/controls/control_base.h"
#include "afx/controls/control_state.h"
#include "afx/controls/dialog_manager.h"
#include "render/automation_provider.h"
#include "render/text_input.h"
#include "render/text_layout.h"
#include "testing/settings_dialog.h"
#include "win32/errors.h"

namespace render {
namespace {

TEST(DecodeKeysTest, TerminalBytesBecomeKeys) {
    // A row is one whole read and the keys it must give. The texts that Char keys carry are not
    // compared here, only the kinds; the letters after the loop check a text.
    struct Case {
        std::string bytes;
        std::vector<Key> keys;
    };
    const Case cases[] = {
        {"\t", {Key::Tab}},
        {"\x1b[Z", {Key::BackTab}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {Key::Up, Key::Down, Key::Right, Key::Left}},
        {"\x1bOA", {Key::Up}},  // application cursor mode
        {"\r\n", {Key::Enter, Key::Enter}},
        {" \x7f\x08", {Key::Space, Key::Backspace, Key::Backspace}},
        {"\x1b[3~a", {Key::Char}},          // unknown sequences are skipped whole
        {"\x1b[21~\x1b[20~", {Key::Menu}},  // F10, and F9 skipped
        {"\x1b"
         "x",
         {Key::Escape, Key::Char}},
    };
    for (const Case& each : cases) {
        // Fresh for every row, because DecodeKeys puts its leftover in front of the next bytes; a
        // shared string would let one failing row spoil the rows after it.
        std::string pending;
        std::vector<Key> got;
        for (const KeyPress& key : DecodeKeys(each.bytes, pending)) {
            got.push_back(key.key);
        }
        EXPECT_EQ(got, each.keys) << nlohmann::json(each.bytes).dump();
        EXPECT_TRUE(pending.empty());
    }
    std::string pending;
    // Three bytes, two presses: 'h' stands alone, and 0xA9 is a continuation byte that joins 0xC3
    // before it.
    const std::vector<KeyPress> letters = DecodeKeys("h\xC3\xA9", pending);
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[1].text, "\xC3\xA9");  // one character, however many bytes
}

TEST(DecodeKeysTest, ASequenceSplitAcrossReadsWaitsForItsEnd) {
    std::string pending;
    // The same string goes to both calls, since the first half is kept only there. "ESC [" has no
    // third byte to judge by, so it waits, and "B" then completes it to the Down sequence.
    EXPECT_TRUE(DecodeKeys("\x1b[", pending).empty());
    const std::vector<KeyPress> keys = DecodeKeys("B", pending);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, Key::Down);
    // A function key cut anywhere is still one key.
    for (std::size_t cut = 1; cut < 5; ++cut) {
        // Five bytes, so cuts 1 to 4 cover the places the decoder can run dry: after the escape
        // byte, after the bracket, and within the digits, where the search for the final byte runs
        // off the end.
        const std::string f10 = "\x1b[21~";
        EXPECT_TRUE(DecodeKeys(f10.substr(0, cut), pending).empty()) << cut;
        // The added "x" shows that decoding goes on right after the tilde: the two presses are
        // Menu and the letter, with no digit left over as text.
        const std::vector<KeyPress> menu = DecodeKeys(f10.substr(cut) + "x", pending);
        ASSERT_EQ(menu.size(), 2u) << cut;
        EXPECT_EQ(menu[0].key, Key::Menu) << cut;
        EXPECT_TRUE(pending.empty());
    }
    // A lone Escape is a key once nothing followed it.
    EXPECT_TRUE(DecodeKeys("\x1b", pending).empty());
    // An empty read is how the caller says that nothing followed. With bytes in hand the decoder
    // would go on waiting.
    const std::vector<KeyPress> escape = DecodeKeys({}, pending);
    ASSERT_EQ(escape.size(), 1u);
    EXPECT_EQ(escape[0].key, Key::Escape);
}

using namespace suite_testing::settings;

// A dialog of this thread, made from a table as the programs' dialogs are.
class TextViewDialogTest : public ::testing::Test {
  protected:
    // Builds the state the tests start from: combo on its second item, first radio button checked,
    // a list of one column and two rows, focus in the edit. The expected screens and dump indexes
    // depend on it, so a change here reaches nearly all the tests below.
    void SetUp() override {
        afx::RegisterControlClasses();
        win32::DialogResource resource = suite_testing::SettingsDialog();
        resource.items.pop_back();  // no list box: the screens below are drawn without it
        dialog = afx::CreateDialogWindow(nullptr, resource, nullptr, false);
        ASSERT_NE(dialog, nullptr);
        // Item 1 is "two", the last of two items, which lets the key test check both a move up and
        // the stop at the end.
        SendMessageA(Control(kCombo), CB_SETCURSEL, 1, 0);
        SendMessageA(Control(kRadioA), BM_SETCHECK, BST_CHECKED, 0);
        LVCOLUMNA column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // Any width above 0 will do for the column to be drawn; the text layout sizes it by its
        // texts, not by this number.
        column.cx = 50;
        column.pszText = const_cast<char*>("SSID");
        SendMessageA(Control(kList), LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
        for (int row = 0; row < 2; ++row) {
            LVITEMA item{};
            item.mask = LVIF_TEXT;
            item.iItem = row;
            item.pszText = const_cast<char*>(row == 0 ? "home" : "office");
            SendMessageA(Control(kList), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        }
        // Puts the ">" mark on the edit's line and makes it the control that keys go to until a
        // test moves the focus.
        SetFocus(Control(kEdit));
    }
    void TearDown() override { DestroyWindow(dialog); }
    HWND Control(int id) { return GetDlgItem(dialog, id); }
    // Describes the window anew at each call, so it shows the effect of messages sent since the
    // last one. Each line ends in a newline, which lets a search pin down where a line ends and
    // what comes right below it.
    std::string Screen() {
        std::string text;
        for (const std::string& line : LayoutWindow(afx::DescribeWindow(dialog))) {
            text += line + "\n";
        }
        return text;
    }
    // Only decides and carries nothing out: focus, text and selection stay as they were, so
    // presses in a row each start from the same window, not from the result of the one before.
    KeyAction Press(Key key, std::string text = {}) {
        return DecideKey(afx::DescribeWindow(dialog), KeyPress{key, std::move(text)});
    }

    // Made anew for each test in SetUp and destroyed in TearDown; other windows a test creates are
    // its own to destroy.
    HWND dialog = nullptr;
};

TEST_F(TextViewDialogTest, TheWindowIsDrawnAsLinesInTabOrder) {
    const std::string screen = Screen();
    // The two-character margin holds ">" for the focused control. The disabled button is still
    // drawn, with a note, while the hidden edit takes no line at all.
    const std::string expected =
        "== Settings ==\n"
        "> [abc                 ]\n"
        "  [ ] Log\n"
        "  (*) Fast\n"
        "  ( ) Slow\n"
        "  <two                  v>\n"
        "  [ Off ]  (disabled)\n"
        "  [ Apply ]\n"
        "  + SSID\n"
        "  | home\n"
        "  | office\n";
    EXPECT_EQ(screen, expected);  // the hidden edit is not drawn
    SendMessageA(Control(kCheck), BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_NE(Screen().find("  [x] Log\n"), std::string::npos);

    // A column of width 0 is the program's own: not drawn, neither its header nor its cells.
    LVCOLUMNA hidden{};
    hidden.mask = LVCF_TEXT | LVCF_WIDTH;
    hidden.cx = 0;
    hidden.pszText = const_cast<char*>("Key");
    SendMessageA(Control(kList), LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&hidden));
    LVITEMA key{};
    // The row goes in the message's wParam and the column here, so this fills the second cell of
    // row 0 and leaves row 1 without a text there.
    key.iSubItem = 1;
    key.pszText = const_cast<char*>("k-home");
    SendMessageA(Control(kList), LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&key));
    // The newline right after "SSID" and "home" is the point: not even a separator may hint at the
    // hidden column.
    EXPECT_NE(Screen().find("  + SSID\n  | home\n"), std::string::npos) << Screen();
    EXPECT_EQ(Screen().find("Key"), std::string::npos);
    // Once it is seen, every column but the last is as wide as its widest text.
    SendMessageA(Control(kList), LVM_SETCOLUMNWIDTH, 1, 40);
    // The widest text of the first column is "office" with 6 letters, so "SSID" and "home" are
    // padded by two. The row without a second text keeps its separator, and the last column gets
    // no padding.
    EXPECT_NE(Screen().find("  + SSID   | Key\n  | home   | k-home\n  | office | \n"),
              std::string::npos)
        << Screen();

    TextLayoutOptions narrow;
    narrow.width = 8;
    for (const std::string& line : LayoutWindow(afx::DescribeWindow(dialog), narrow)) {
        // Counts bytes, which are the same as characters here because the dialog's texts are all
        // ASCII.
        EXPECT_LE(line.size(), 8u) << line;
    }
}

TEST_F(TextViewDialogTest, ALongListGrowsIntoTheRoomOfATallScreen) {
    // Rows 0 and 1 come from SetUp, so these 28 make 30 in all.
    for (int row = 2; row < 30; ++row) {
        const std::string text = "net" + std::to_string(row);
        LVITEMA item{};
        item.mask = LVIF_TEXT;
        item.iItem = row;
        item.pszText = const_cast<char*>(text.c_str());
        SendMessageA(Control(kList), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    }
    // Taken once and laid out several times, so the differences below come from the room given and
    // not from the window.
    const afx::ControlSnapshot window = afx::DescribeWindow(dialog);
    // Counts lines, not occurrences. Searching with the leading "| " keeps it to the rows of the
    // list.
    const auto count = [](const std::vector<std::string>& lines, const std::string& text) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    const std::vector<std::string> small = LayoutWindow(window);
    EXPECT_EQ(count(small, "| net"), 6);  // eight rows: home, office and six more
    EXPECT_EQ(count(small, "| ..."), 1);

    // Besides its rows the dialog needs 9 lines: title, seven controls and the column header. With
    // all 30 rows that is 39, which fits into 60, so the mark for left-out rows goes away.
    const std::vector<std::string> tall = LayoutWindowInRows(window, {}, 60).lines;
    EXPECT_EQ(count(tall, "| net"), 28);
    EXPECT_EQ(count(tall, "| ..."), 0);
    EXPECT_LE(tall.size(), 60u);

    // 25 lies between the usual 18 lines (9, eight rows and the "..." line) and the full 39, so
    // the list must grow but stay cut.
    const std::vector<std::string> medium = LayoutWindowInRows(window, {}, 25).lines;
    EXPECT_LE(medium.size(), 25u);
    EXPECT_GT(medium.size(), small.size());
    // A screen too short for the window anyway gets the usual layout.
    EXPECT_EQ(LayoutWindowInRows(window, {}, 5).lines, small);
}

TEST_F(TextViewDialogTest, ATabAPersonCannotChooseIsDrawnAndDumpedSo) {
    win32::DialogResource resource;
    resource.caption = "Pages";
    resource.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    resource.items = {{20, "SysTabControl32", "", WS_TABSTOP | WS_VISIBLE, 0, 0, 0, 90, 14, {}}};
    const HWND pages = afx::CreateDialogWindow(nullptr, resource, nullptr, false);
    ASSERT_NE(pages, nullptr);
    const HWND tabs = GetDlgItem(pages, 20);
    for (const char* text : {"Status", "Config"}) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(text);
        // Position 9 is past the end for both tabs, which appends them in the order of the loop.
        SendMessageA(tabs, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
    EXPECT_TRUE(afx::SetTabEnabled(tabs, 1, false));
    // There are two tabs, so index 2 names none and the call must report failure.
    EXPECT_FALSE(afx::SetTabEnabled(tabs, 2, false));
    EXPECT_EQ(LayoutWindow(afx::DescribeWindow(pages)).at(1), "  |*Status*| Config (disabled) |");
    const nlohmann::json tree =
        nlohmann::json::parse(AnswerAutomation(pages, R"({"op":"dump"})").text);
    // Each tab where a person points at it: the control's own layout, in the dialog's client area.
    EXPECT_EQ(tree["children"][0]["tabs"], nlohmann::json::parse(R"([
        {"text": "Status", "enabled": true, "rect": [2, 2, 50, 22]},
        {"text": "Config", "enabled": false, "rect": [50, 2, 98, 22]}])"));
    EXPECT_TRUE(afx::SetTabEnabled(tabs, 1, true));
    EXPECT_EQ(LayoutWindow(afx::DescribeWindow(pages)).at(1), "  |*Status*| Config |");
    // The fixture destroys only its own dialog, so this second window has to go here.
    DestroyWindow(pages);
}

TEST_F(TextViewDialogTest, ADropListShowsItsWholeChoiceAndOpensToEveryItem) {
    const HWND combo = Control(kCombo);
    // Becomes item 2, after "one" and "two". Its text is longer than the field the other choices
    // are drawn in, so a fixed width would cut it.
    SendMessageA(combo, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>("Fast PSP (Fast Power Save Mode)"));
    SendMessageA(combo, CB_SETCURSEL, 2, 0);
    // Gives the rest of the line from the first match on. When nothing matches it gives the whole
    // screen, so that the failed comparison shows what was drawn.
    const auto lineOf = [this](const std::string& text) {
        const std::string screen = Screen();
        const std::size_t at = screen.find(text);
        return at == std::string::npos ? std::string("(missing) ") + screen
                                       : screen.substr(at, screen.find('\n', at) - at);
    };
    EXPECT_EQ(lineOf("<"), "<Fast PSP (Fast Power Save Mode) v>");
    SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
    // The open list follows its field directly, and ">" marks the chosen item, not the focus.
    EXPECT_NE(Screen().find(" v>\n  | one\n  | two\n  |>Fast PSP (Fast Power Save Mode)\n"),
              std::string::npos)
        << Screen();
    SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_EQ(Screen().find("| one"), std::string::npos);
}

TEST_F(TextViewDialogTest, KeysBecomeAPersonsInput) {
    // Tab walks the enabled, shown tab stops and wraps.
    KeyAction tab = Press(Key::Tab);
    EXPECT_EQ(tab.kind, KeyAction::Kind::Focus);
    EXPECT_EQ(tab.control, Control(kCheck));
    // The list is the last stop, so Tab wraps to the edit from here.
    SetFocus(Control(kList));
    EXPECT_EQ(Press(Key::Tab).control, Control(kEdit));
    EXPECT_EQ(Press(Key::BackTab).control, Control(kButton));

    SetFocus(Control(kEdit));
    KeyAction typed = Press(Key::Char, "d");
    EXPECT_EQ(typed.kind, KeyAction::Kind::SetText);
    EXPECT_EQ(typed.text, "abcd");
    // "ab" and not "abc": the typed "d" was never applied, so Backspace starts from "abc" again.
    EXPECT_EQ(Press(Key::Backspace).text, "ab");
    KeyAction enter = Press(Key::Enter);
    EXPECT_EQ(enter.kind, KeyAction::Kind::PressKey);  // the dialog's default button
    EXPECT_EQ(enter.virtualKey, VK_RETURN);
    EXPECT_EQ(Press(Key::Escape).virtualKey, VK_ESCAPE);

    SetFocus(Control(kCheck));
    EXPECT_EQ(Press(Key::Space).kind, KeyAction::Kind::Click);
    // A letter means nothing to a check box, which takes no text.
    EXPECT_EQ(Press(Key::Char, "x").kind, KeyAction::Kind::None);

    // A radio group is one stop: Tab enters it at its chosen button and leaves it; the arrows
    // move within it and wrap.
    SendMessageA(Control(kRadioA), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessageA(Control(kRadioB), BM_SETCHECK, BST_CHECKED, 0);
    SetFocus(Control(kCheck));
    EXPECT_EQ(Press(Key::Tab).control, Control(kRadioB));
    // Now the focused button is not the checked one. Focus counts first, so Tab leaves the group
    // from here instead of moving to the checked button.
    SetFocus(Control(kRadioA));
    EXPECT_EQ(Press(Key::Tab).control, Control(kCombo));
    EXPECT_EQ(Press(Key::BackTab).control, Control(kCheck));
    KeyAction down = Press(Key::Down);
    EXPECT_EQ(down.kind, KeyAction::Kind::Click);
    EXPECT_EQ(down.control, Control(kRadioB));
    EXPECT_EQ(Press(Key::Up).control, Control(kRadioB));  // wraps to the group's last

    SetFocus(Control(kCombo));
    // From item 1 of two, Up gives 0. Down starts from 1 again and is held at 1 instead of
    // wrapping as the radio group does.
    KeyAction up = Press(Key::Up);
    EXPECT_EQ(up.kind, KeyAction::Kind::Select);
    EXPECT_EQ(up.index, 0);
    EXPECT_EQ(Press(Key::Down).index, 1);  // the last stays the last
}

TEST_F(TextViewDialogTest, TheProgramsSideAnswersTheAutomation) {
    const simclient::AutomationReplyText dump = AnswerAutomation(dialog, R"({"op":"dump"})");
    ASSERT_EQ(dump.error, 0u) << dump.text;
    const nlohmann::json tree = nlohmann::json::parse(dump.text);
    EXPECT_EQ(tree["text"], "Settings");
    // Each item is an array of its cells, even in a combo box with one text per item.
    EXPECT_EQ(tree["children"][4]["items"], nlohmann::json::parse(R"([["one"],["two"]])"));
    EXPECT_EQ(tree["children"][4]["selection"], nlohmann::json::parse("[1]"));
    EXPECT_TRUE(tree["children"][2]["checked"].get<bool>());
    // The list is child 8 although only seven controls are drawn before it: the dump counts the
    // hidden edit too, so these indexes differ from the screen's lines.
    EXPECT_EQ(tree["children"][8]["columns"], nlohmann::json::parse(R"(["SSID"])"));

    struct Case {
        const char* request;
        LONG error;
    };
    const Case refused[] = {
        {"not json", ERROR_INVALID_PARAMETER},
        {R"({"op":"click"})", ERROR_INVALID_PARAMETER},  // no id
        {R"({"op":"click","id":99})", ERROR_CONTROL_ID_NOT_FOUND},
        {R"({"op":"check","id":17,"checked":true})", ERROR_ACCESS_DENIED},  // disabled
        {R"({"op":"fly","id":11})", ERROR_INVALID_FUNCTION},
        {R"({"op":"msgbox"})", ERROR_NOT_FOUND},
    };
    // A refusal carries both a system error code and a text for the reader, so both are checked
    // for each request.
    for (const Case& each : refused) {
        const simclient::AutomationReplyText reply = AnswerAutomation(dialog, each.request);
        EXPECT_EQ(reply.error, static_cast<DWORD>(each.error))
            << each.request << ": " << reply.text;
        EXPECT_FALSE(reply.text.empty());
    }
    // The request itself is valid here; only the handle, which names no window, makes it fail.
    EXPECT_EQ(AnswerAutomation(reinterpret_cast<HWND>(0x7FFE), R"({"op":"dump"})").error,
              static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
}  // namespace render
