/*
 * Checks the rule that decides whether a path names a PDF to export, and the answer text built on
 * that rule.
 */
#include <gtest/gtest.h>

#include "report_pdf.hpp"

namespace {

TEST(ReportPdf, PathRule) {
    struct Case {
        const char* path;
        bool pdf;
    };
    // The table asks for an absolute path ending in .pdf, in any letter case, with a name before
    // the extension. A trailing slash after such a name still counts.
    const Case cases[] = {
        {"/home/u/report.pdf", true},
        {"/home/u/REPORT.PDF", true},
        {"/home/u/a.b.Pdf", true},
        {"report.pdf", false},
        {"./report.pdf", false},
        {"/home/u/report.pdfx", false},
        {"/home/u/report.pd", false},
        {"/home/u/.pdf", false},
        {"/home/u/report", false},
        {"/", false},
        {"", false},
        {"/home/u/report.pdf/", true},
        {"/home/u/..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(talvo::report_pdf::is_pdf_path(c.path), c.pdf) << c.path;
}

TEST(ReportPdf, AnswerTexts) {
    // An accepted path gets the fixed macOS-only answer; any other path is echoed after the
    // refusal text.
    EXPECT_EQ(talvo::report_pdf::answer("/x/y.PDF"), "PDF export through the shell is only needed in the macOS app");
    EXPECT_EQ(talvo::report_pdf::answer("y.pdf"), "not an absolute .pdf path: y.pdf");
    EXPECT_EQ(talvo::report_pdf::answer("/x/y.pdfa"), "not an absolute .pdf path: /x/y.pdfa");
}

}  // namespace
