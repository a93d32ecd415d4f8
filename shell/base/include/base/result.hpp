// A value or the text of what went wrong: how failures the page or the user
// will read travel between functions, without exceptions.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace base {

struct Error {
    std::string text;
};

template <class T>
class Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error e) : v_(std::in_place_index<1>, std::move(e.text)) {}
    static Result failure(std::string text) { return Result(Error{std::move(text)}); }

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const std::string& error() const { return std::get<1>(v_); }

    friend bool operator==(const Result& a, const Result& b) = default;

private:
    std::variant<T, std::string> v_;
};

// Success with nothing to carry, or the text of the failure.
template <>
class Result<void> {
public:
    Result() = default;
    Result(Error e) : error_(std::move(e.text)), failed_(true) {}
    static Result failure(std::string text) { return Result(Error{std::move(text)}); }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

    friend bool operator==(const Result& a, const Result& b) = default;

private:
    std::string error_;
    bool failed_ = false;
};

}  // namespace base
