// The self-test hooks: with TALVO_SELFTEST set, the page runs its self-test
// and reports through these commands. The environment is read on every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "webhost/webhost.hpp"

namespace talvo::selftest {

inline constexpr std::string_view off = "self-test is off";

// `SelftestConfig` ({url, pdf}) or null.
webhost::Json config();

base::Result<void> report(const std::string& name, const webhost::Json& result);
base::Result<void> probe(const std::string& from);

}  // namespace talvo::selftest
