// The application configuration: identity, the window "main" and the
// permission table, compiled in from shell/talvo.conf.json and the files it
// names. Built once, before any window exists.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "webhost/webhost.hpp"

namespace talvo {

// The compiled-in files, keyed by their path relative to shell/.
const std::map<std::string, std::string_view, std::less<>>& embedded_config_files();

// A colour written "#rrggbb" (either case); nothing for any other text.
std::optional<webhost::Rgb> parse_rgb(std::string_view text);

// Builds the record from a configuration text and the files it names; the
// failure text says what is wrong.
base::Result<webhost::Config> parse_config(std::string_view conf_text,
                                           const std::map<std::string, std::string_view, std::less<>>& files);

// The record of this build.
base::Result<webhost::Config> build_config();

}  // namespace talvo
