// `report_pdf`: on Linux the shell has no PDF export; it only checks the path.
#pragma once

#include <string>
#include <string_view>

namespace talvo::report_pdf {

inline constexpr std::string_view macos_only = "PDF export through the shell is only needed in the macOS app";

// Whether the path is absolute and its file name's extension is "pdf" in any case.
bool is_pdf_path(std::string_view path);

// The command's one answer: the error text for this path.
std::string answer(std::string_view path);

}  // namespace talvo::report_pdf
