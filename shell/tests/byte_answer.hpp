// What a call that answers with a file would answer, without a window or a
// budget: the file's bytes, or the error text.
#pragma once

#include <string>

#include "base/files.hpp"
#include "base/result.hpp"
#include "webhost/webhost.hpp"

namespace test_answers {

inline base::Result<std::string> answer_of(base::Result<base::UniqueFd> opened, const std::string& name) {
    base::Result<std::string> answer = base::Error{"no answer"};
    using Kind = webhost::Responder::Kind;
    webhost::Responder([&](Kind kind, std::string body) {
        if (kind == Kind::Bytes)
            answer = std::move(body);
        else
            answer = base::Error{std::move(body)};
    }).file([&] { return std::move(opened); }, name);
    return answer;
}

}  // namespace test_answers
