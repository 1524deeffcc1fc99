/*
 * Turns version numbers, a registry command and shell result codes into the texts the dialog and
 * its hyperlink use. The functions share no state and call none of each other; each result depends
 * on the arguments alone. OpenHyperlink uses the last two in turn, first to build the fallback
 * command and then, if that fails too, to word the warning.
 */
#include "about_text.h"

#include <cstdio>

std::string DriverVersionText(ULONG version, ULONG build) {
    char text[64];
    // %03d pads but does not cut: version 0x00020007 with build 45 gives "2.7.045", and build 1234
    // keeps its four digits.
    std::snprintf(text, sizeof text, "%d.%d.%03d", static_cast<int>(version >> 16),
                  static_cast<int>(version & 0xFFFF), static_cast<int>(build));
    return text;
}

std::string UtilityVersionText(const std::string& productVersion) {
    std::string text = productVersion;
    for (int turn = 0; turn < 2; ++turn) {
        // Each search starts at the front again, which works because a replaced separator no
        // longer matches: "1, 52, 001" becomes "1.52, 001", then "1.52.001". A comma without a
        // blank is left alone.
        const std::size_t at = text.find(", ");
        if (at == std::string::npos) {
            break;
        }
        text.replace(at, 2, ".");
    }
    return text;
}

std::string HyperlinkCommand(const std::string& openCommand, const std::string& address) {
    std::string command = openCommand;
    if (const std::size_t quoted = command.find("\"%1\""); quoted != std::string::npos) {
        // Erases from the placeholder to the end, so arguments behind it are lost too: "browse.exe
        // %1 -x" keeps "browse.exe ". The blank before the placeholder stays, which makes two
        // blanks before the address.
        command.erase(quoted);
    } else if (const std::size_t bare = command.find("%1"); bare != std::string::npos) {
        command.erase(bare);
    }
    return command + " " + address;
}

std::string ShellExecuteErrorText(INT_PTR result) {
    switch (result) {
        case 0:
            return "The operating system is out\nof memory or resources.";
        case 2:
            return "The specified file was not found.";
        case 3:
            return "The specified path was not found.";
        case 5:
            return "The operating system denied\naccess to the specified file.";
        case 8:
            return "There was not enough memory to complete the operation.";
        case 11:
            return "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image).";
        case 26:
            return "A sharing violation occurred. ";
        case 27:
            return "The filename association is\nincomplete or invalid.";
        case 28:
            return "The DDE transaction could not\nbe completed because the request timed out.";
        case 29:
            return "The DDE transaction failed.";
        case 30:
            return "The DDE transaction could not\nbe completed because other DDE transactions\n"
                   "were being processed.";
        case 31:
            return "There is no application associated\nwith the given filename extension.";
        case 32:
            return "The specified dynamic-link library was not found.";
        // Codes without a text of their own end here, negative ones included: -5 gives "Unknown
        // Error (-5) occurred."
        default: {
            char text[64];
            std::snprintf(text, sizeof text, "Unknown Error (%d) occurred.",
                          static_cast<int>(result));
            return text;
        }
    }
}
