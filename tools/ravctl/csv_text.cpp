/*
 * Writes CSV records from raw field texts; CsvLine quotes through CsvField, so a field quoted
 * beforehand would be quoted twice.
 */
#include "csv_text.h"

namespace ravctl {

std::string CsvField(const std::string& field) {
    const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        return field;
    }
    std::string text = "\"";
    for (const char c : field) {
        text += c;
        // The field a"b comes out as "a""b", with the inner quote doubled inside the outer pair.
        if (c == '"') {
            text += '"';
        }
    }
    return text + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : ",") + CsvField(fields[i]);
    }
    return line + "\r\n";
}

}  // namespace ravctl
