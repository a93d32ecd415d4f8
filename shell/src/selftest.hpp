// The self-test hooks: with TALVO_SELFTEST set, the page runs its self-test
// and reports through these commands. The environment is read on every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "webhost/webhost.hpp"

namespace talvo::selftest {

inline constexpr std::string_view off = "self-test is off";

// `SelftestConfig` ({url, pdf}) or null.
webhost::Json config();

base::Result<void> report(const std::string& name, const webhost::Json& result);
base::Result<void> probe(const std::string& from);

// With the self-test on, says on standard error what a context menu of the
// web view showed: "talvo: self-test: context menu: " and its items, or "none".
void context_menu(const std::vector<webhost::MenuItem>& shown);

}  // namespace talvo::selftest
