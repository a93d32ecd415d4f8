// Byte answers: a file is read into memory only once the budget has room for
// it, in the pieces the bridge fetches one at a time, and the answer belongs
// to the page that asked: when that page is gone the read stops and its bytes
// go, wherever they are.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "base/text.hpp"
#include "core.hpp"

namespace webhost {
namespace {

constexpr std::string_view page_gone = "the page that asked is gone";
// Past the size the file had when the read began, it is read in steps this
// large: almost always there is nothing more.
constexpr std::size_t growth_step = 64 * 1024;

// Fills `buffer` from `fd` as far as the file goes: the count read, or the
// system's error text.
base::Result<std::size_t> read_up_to(int fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buffer + got, size - got);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return base::Error{std::strerror(errno)};
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

constexpr std::string_view no_memory = "there is no memory for it";

// Appends bytes that came past the expected end, keeping every piece at most
// `byte_piece`; false when there is no memory for them.
bool append(std::deque<Piece>& pieces, const char* bytes, std::size_t size) {
    while (size > 0) {
        if (pieces.empty() || pieces.back().size() == pieces.back().capacity()) {
            pieces.emplace_back(byte_piece);
            if (!pieces.back().ok()) return false;
        }
        std::size_t n = pieces.back().append(bytes, size);
        bytes += n;
        size -= n;
    }
    return true;
}

// The file's bytes to its end, in pieces, once the budget has room for them.
// The end need not be where it was when the read began: a file that shrank
// gives back the room it no longer needs, one that grew takes more, when
// there is room for it now. A failure holds nothing any more.
base::Result<ByteAnswer> read_answer(int file, const std::string& name, const Responder::State& s) {
    auto fail = [&](const std::string& why) { return base::Error{name + ": " + why}; };
    auto size = base::readable_size(file);
    if (!size) return fail(size.error());
    const std::size_t expected = size.value();

    ByteAnswer answer;
    answer.turn = s.turn;
    if (s.budget) {
        if (expected > s.budget->capacity())
            return fail("the file is larger than the budget of " + budget_text(s.budget->capacity()) +
                        " for answers on their way to the page");
        auto room = s.budget->wait_for_room(s.turn, expected);
        if (!room) return base::Error{room.error()};
        answer.place = std::move(room).value();
    }
    for (;;) {
        if (s.budget && !s.budget->wanted(s.turn)) return base::Error{std::string(page_gone)};
        const bool growing = answer.size >= expected;
        char step[growth_step];
        Piece piece(growing ? 0 : std::min(byte_piece, expected - answer.size));
        if (!piece.ok()) return fail(std::string(no_memory));
        const std::size_t asked = growing ? sizeof step : piece.capacity();
        auto got = read_up_to(file, growing ? step : piece.data(), asked);
        if (!got) return fail(got.error());
        answer.size += got.value();
        if (answer.size > base::max_read_bytes) return fail(base::over_read_limit());
        if (s.budget && answer.size > answer.place.size() && !answer.place.grow(answer.size - answer.place.size()))
            return fail("the file grew while it was read, past the budget of " + budget_text(s.budget->capacity()) +
                        " for answers on their way to the page");
        if (growing) {
            if (!append(answer.pieces, step, got.value())) return fail(std::string(no_memory));
        } else if (got.value() > 0) {
            piece.resize(got.value());
            answer.pieces.push_back(std::move(piece));
        }
        if (got.value() < asked) break;  // the end of the file
    }
    answer.place.shrink_to(answer.size);
    return answer;
}

}  // namespace

void Responder::file(base::UniqueFd file, const std::string& name) const {
    State& s = *state_;
    if (s.answered) return;
    auto answer = read_answer(file.get(), name, s);
    file.reset();
    if (!answer) return error(answer.error());
    if (s.answered.exchange(true)) return;
    if (s.park) return s.park(std::move(answer).value());
    std::string whole;
    whole.reserve(answer.value().size);
    for (auto& piece : answer.value().pieces) whole.append(piece.data(), piece.size());
    answer.value().pieces.clear();
    s.sink(Kind::Bytes, std::move(whole));
}

Responder AppHandle::Inner::call_responder(Responder::Sink sink, std::function<void(ByteAnswer)> park) {
    auto state = std::make_shared<Responder::State>(std::move(sink));
    state->budget = budget;
    state->turn = budget->next_turn();
    state->park = std::move(park);
    return Responder(std::move(state));
}

// Event-loop thread: the answer waits under a ticket for the bridge, unless
// the page that asked has gone meanwhile.
void AppHandle::Inner::park(ByteAnswer answer, ChannelReply reply) {
    if (!budget->wanted(answer.turn)) return reply("e" + base::json_string(page_gone));
    std::string ticket = std::to_string(next_ticket++);
    std::string length = std::to_string(answer.size);
    parked.emplace(ticket, std::move(answer));
    reply("b" + ticket + ":" + length);
}

std::optional<Piece> AppHandle::Inner::next_piece(const std::string& ticket) {
    auto at = parked.find(ticket);
    if (at == parked.end()) return std::nullopt;
    Piece piece;
    if (!at->second.pieces.empty()) {
        piece = std::move(at->second.pieces.front());
        at->second.pieces.pop_front();
    }
    // The last piece is on its way: the answer's bytes are the page's now.
    if (at->second.pieces.empty()) parked.erase(at);
    return piece;
}

}  // namespace webhost
