#include "report_pdf.hpp"

namespace talvo::report_pdf {

bool is_pdf_path(std::string_view path) {
    if (path.empty() || path.front() != '/') return false;
    // Trailing separators and "." components do not change which file is named.
    while (path.size() > 1 && (path.ends_with("/") || path.ends_with("/.")))
        path.remove_suffix(path.ends_with("/") ? 1 : 2);
    std::string_view name = path.substr(path.rfind('/') + 1);
    if (name.empty() || name == "..") return false;
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;  // ".pdf" alone has no extension
    std::string_view ext = name.substr(dot + 1);
    return ext.size() == 3 && (ext[0] | 0x20) == 'p' && (ext[1] | 0x20) == 'd' && (ext[2] | 0x20) == 'f';
}

std::string answer(std::string_view path) {
    if (!is_pdf_path(path)) return "not an absolute .pdf path: " + std::string(path);
    return std::string(macos_only);
}

}  // namespace talvo::report_pdf
