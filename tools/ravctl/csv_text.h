// CSV as spreadsheets read it (RFC 4180): fields joined by commas, a field with a comma, a quote,
// a line break or outer spaces quoted with its quotes doubled, lines ended by CRLF.
#pragma once

#include <string>
#include <vector>

namespace ravctl {

std::string CsvField(const std::string& field);
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace ravctl
